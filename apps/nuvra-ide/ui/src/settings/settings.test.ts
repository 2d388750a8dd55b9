import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS, loadSettings, steppedZoom } from "./settings";

describe("loading the stored settings", () => {
  it("gives the defaults for nothing stored, an empty object and text that is not JSON", () => {
    for (const stored of [null, "{}", "not json", "[1,2]", "null", "7"]) {
      expect(loadSettings(stored)).toEqual(DEFAULT_SETTINGS);
    }
  });

  it("applies each field's own rule", () => {
    const cases: [object, Partial<typeof DEFAULT_SETTINGS>][] = [
      [{ fontSize: 40 }, { fontSize: 28 }],
      [{ fontSize: 5 }, { fontSize: 12 }],
      [{ fontSize: "big" }, { fontSize: 16 }],
      [{ fontSize: 0 }, { fontSize: 16 }],
      [{ fontSize: "20" }, { fontSize: 20 }],
      [{ tabSize: "8" }, { tabSize: 4 }],
      [{ tabSize: 8 }, { tabSize: 8 }],
      [{ tabSize: 3 }, { tabSize: 4 }],
      [{ theme: "light" }, { theme: "light" }],
      [{ theme: "LIGHT" }, { theme: "dark" }],
      [{ wordWrap: "true" }, { wordWrap: false }],
      [{ wordWrap: true }, { wordWrap: true }],
      [{ lineNumbers: 0 }, { lineNumbers: true }],
      [{ lineNumbers: false }, { lineNumbers: false }],
      [{ autoIndent: false }, { autoIndent: false }],
      [{ language: "en" }, { language: "en" }],
      [{ language: "ru" }, { language: "tk" }],
      [{ defaultFolder: 5 }, { defaultFolder: "" }],
      [{ defaultFolder: "/home/aman/programmalar" }, { defaultFolder: "/home/aman/programmalar" }],
      [{ runSpeed: 0 }, { runSpeed: 0 }],
      [{ runSpeed: 2.5 }, { runSpeed: 4 }],
      [{ runSpeed: 9 }, { runSpeed: 4 }],
      [{ runSpeed: "1" }, { runSpeed: 4 }],
      [{ theme: "contrast" }, { theme: "contrast" }],
      [{ canvas: "white" }, { canvas: "white" }],
      [{ canvas: "black" }, { canvas: "black" }],
      [{ canvas: "red" }, { canvas: "theme" }],
      [{ zoom: 2 }, { zoom: 2 }],
      [{ zoom: 0.5 }, { zoom: 0.5 }],
      [{ zoom: 1.3 }, { zoom: 1 }],
      [{ zoom: 4 }, { zoom: 1 }],
      [{ zoom: "2" }, { zoom: 1 }],
      // a record written before the page could zoom
      [{ theme: "light", fontSize: 20, language: "en" }, { theme: "light", fontSize: 20, language: "en", zoom: 1 }],
      [{ childName: "Aýna" }, { childName: "Aýna" }],
      [{ childName: 7 }, { childName: "" }],
      [{ childName: "a".repeat(100) }, { childName: "a".repeat(80) }],
    ];
    for (const [stored, expected] of cases) {
      expect(loadSettings(JSON.stringify(stored)), JSON.stringify(stored)).toEqual({ ...DEFAULT_SETTINGS, ...expected });
    }
  });

  it.each([
    [1, 1, 1.1],
    [1, -1, 0.9],
    [1.75, 1, 2],
    [2.5, 1, 3],
    [3, 1, 3],
    [0.5, -1, 0.5],
    [1.3, 1, 1.5], // between two steps: the next one each way
    [1.3, -1, 1.25],
  ] as const)("steps the page's scale from %s by %s to %s", (zoom, direction, expected) => {
    expect(steppedZoom(zoom, direction)).toBe(expected);
  });
});
