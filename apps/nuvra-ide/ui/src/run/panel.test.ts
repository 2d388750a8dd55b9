import { describe, expect, it } from "vitest";
import { Panel, draggedHeight, expandedHeight, steppedHeight } from "./panel";
import { result } from "./testing";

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

describe("the panel store", () => {
  it("keeps the height asked for and shows it within the window as it is now", () => {
    const panel = new Panel(1000);
    panel.resize(650);
    expect(panel.shownHeight()).toBe(650);
    panel.windowResized(700); // smaller: shown at most 400
    expect(panel.shownHeight()).toBe(400);
    panel.windowResized(1000); // back: the height asked for returns
    expect(panel.shownHeight()).toBe(650);
    panel.expand();
    expect(panel.get().height).toBe(220);
    panel.finished(result({ diagnostics: [{ line: 1, column: 1, length: 1, message: "", hint: "", english: "", severity: "error" } as never] }));
    expect(panel.get().view).toBe("errors");
  });
});
