import { describe, expect, it } from "vitest";
import { drawingSize } from "./png";

describe("a drawing as a picture", () => {
  it.each([
    ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="-24 -124 98 148"></svg>', { width: 98, height: 148 }],
    ['<svg viewBox="0 0 0.5 2.25"></svg>', { width: 1, height: 2.25 }],
    ["<svg></svg>", { width: 400, height: 300 }],
  ])("takes its size from the view box: %s", (svg, size) => {
    expect(drawingSize(svg)).toEqual(size);
  });
});
