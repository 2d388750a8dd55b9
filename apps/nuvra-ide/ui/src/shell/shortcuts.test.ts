import { describe, expect, it } from "vitest";
import { shortcutOf, menuPosition } from "./shortcuts";

describe("keys", () => {
  const key = (k: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean }> = {}) =>
    shortcutOf({ key: k, ctrlKey: false, metaKey: false, shiftKey: false, ...mods });

  it("map to the page's actions; Shift matters only for S", () => {
    expect(key("s", { ctrlKey: true })).toBe("save");
    expect(key("S", { ctrlKey: true, shiftKey: true })).toBe("saveAs");
    expect(key("s", { metaKey: true })).toBe("save");
    expect(key("o", { ctrlKey: true })).toBe("open");
    expect(key("O", { ctrlKey: true, shiftKey: true })).toBe("open");
    expect(key("N", { ctrlKey: true, shiftKey: true })).toBe("new");
    expect(key("F5")).toBe("run");
    expect(key("F5", { shiftKey: true })).toBe("stop");
    expect(key("F10")).toBe("step");
    expect(key("F10", { shiftKey: true })).toBe("stepBack");
    expect(key("Escape")).toBe("escape");
    expect(key("F6")).toBe("nextRegion");
    expect(key("F6", { shiftKey: true })).toBe("previousRegion");
    expect(key("F6", { ctrlKey: true })).toBeNull();
    expect(key("F8")).toBe("check");
    expect(key("F8", { shiftKey: true })).toBeNull();
    expect(key("s")).toBeNull();
    expect(key("x", { ctrlKey: true })).toBeNull();
  });

  it.each([
    // a Cyrillic layout: the letter printed on the key, and the key's place
    ["т", "KeyN", { ctrlKey: true }, "new"],
    ["щ", "KeyO", { ctrlKey: true }, "open"],
    ["ы", "KeyS", { ctrlKey: true }, "save"],
    ["Ы", "KeyS", { ctrlKey: true, shiftKey: true }, "saveAs"],
    // a Latin letter decides over its place (a French layout's A sits where Q is)
    ["a", "KeyQ", { ctrlKey: true }, "selectAll"],
    ["n", "KeyB", { ctrlKey: true }, "new"],
    // not a letter key, or no Ctrl
    ["ñ", "Semicolon", { ctrlKey: true }, null],
    // the page's zoom, on the main keys and the keypad's
    ["=", "Equal", { ctrlKey: true }, "zoomIn"],
    ["+", "Equal", { ctrlKey: true, shiftKey: true }, "zoomIn"],
    ["+", "NumpadAdd", { ctrlKey: true }, "zoomIn"],
    ["-", "Minus", { ctrlKey: true }, "zoomOut"],
    ["-", "NumpadSubtract", { ctrlKey: true }, "zoomOut"],
    ["0", "Digit0", { ctrlKey: true }, "zoomReset"],
    ["0", "Numpad0", { ctrlKey: true }, "zoomReset"],
    ["=", "Equal", {}, null],
    ["т", "KeyN", {}, null],
    ["т", "KeyN", { ctrlKey: true, altKey: true }, null],
  ] as const)("read %s at %s %o as %s on any layout", (k, code, mods, action) => {
    expect(shortcutOf({ key: k, code, ctrlKey: false, metaKey: false, shiftKey: false, ...mods })).toBe(action);
  });

  it("keep a context menu inside the window", () => {
    expect(menuPosition(100, 100, 1000, 800)).toEqual({ left: 100, top: 100 });
    expect(menuPosition(990, 790, 1000, 800)).toEqual({ left: 760, top: 650 });
  });
});
