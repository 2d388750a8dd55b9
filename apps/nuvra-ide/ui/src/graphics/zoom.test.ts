import { describe, expect, it } from "vitest";
import { drawingSource, zoomIn, zoomOut, zoomPercent } from "./zoom";

describe("the drawing's zoom", () => {
  it("stops at 25 % and 400 %", () => {
    let zoom = 1;
    for (let i = 0; i < 5; i++) zoom = zoomOut(zoom);
    expect(zoomPercent(zoom)).toBe("25%");
    zoom = 1;
    for (let i = 0; i < 12; i++) zoom = zoomIn(zoom);
    expect(zoomPercent(zoom)).toBe("400%");
  });

  it("shows the drawing from a data address, never as markup", () => {
    expect(drawingSource('<svg a="1"></svg>')).toBe("data:image/svg+xml;charset=utf-8,%3Csvg%20a%3D%221%22%3E%3C%2Fsvg%3E");
  });
});
