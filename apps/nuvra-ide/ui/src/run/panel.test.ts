import { describe, expect, it } from "vitest";
import { draggedHeight, expandedHeight, steppedHeight } from "./panel";
import { drawingSource, zoomIn, zoomOut, zoomPercent } from "../graphics/zoom";

describe("the output panel's height", () => {
  it("follows the pointer between 140 and the window height minus 300", () => {
    expect(draggedHeight(270, 500, 400, 1000)).toBe(370);
    expect(draggedHeight(270, 500, 0, 1000)).toBe(700);
    expect(draggedHeight(270, 500, 900, 1000)).toBe(140);
    expect(draggedHeight(270, 200, 100, 400)).toBe(140); // a tiny window: 140 wins
  });

  it("steps by 30 with the arrow keys", () => {
    expect(steppedHeight(270, "ArrowUp", 1000)).toBe(300);
    expect(steppedHeight(690, "ArrowUp", 1000)).toBe(700);
    expect(steppedHeight(150, "ArrowDown", 1000)).toBe(140);
    expect(steppedHeight(140, "ArrowUp", 400)).toBe(140);
    expect(steppedHeight(270, "Enter", 1000)).toBeNull();
  });

  it("expands, or shrinks back when already tall", () => {
    expect(expandedHeight(270, 1000)).toBe(650);
    expect(expandedHeight(270, 500)).toBe(320);
    expect(expandedHeight(650, 1000)).toBe(220);
  });
});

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
