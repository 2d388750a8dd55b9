import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS, loadSettings } from "./settings";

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
      [{ childName: "Aýna" }, { childName: "Aýna" }],
      [{ childName: 7 }, { childName: "" }],
      [{ childName: "a".repeat(100) }, { childName: "a".repeat(80) }],
    ];
    for (const [stored, expected] of cases) {
      expect(loadSettings(JSON.stringify(stored)), JSON.stringify(stored)).toEqual({ ...DEFAULT_SETTINGS, ...expected });
    }
  });
});
