import { describe, expect, it } from "vitest";
import { TEXTS } from "../i18n/texts";
import { keyboardList } from "./keyboardList";

describe("the list of keys", () => {
  it("names every key of the page, each with what it does in both languages", () => {
    const keys = keyboardList(TEXTS.tk).map(([k]) => k).join(" ");
    for (const key of ["F5", "Shift+F5", "F10", "F9", "F6", "Shift+F6", "Escape, Tab", "Ctrl+N", "Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+P", "Ctrl+Shift+H", "Ctrl+=", "Ctrl+−", "Ctrl+0", "Delete", "Ctrl+W", "Home", "End"]) {
      expect(keys).toContain(key);
    }
    for (const language of ["tk", "en"] as const) {
      for (const [k, does] of keyboardList(TEXTS[language])) expect(does, `${language} ${k}`).toMatch(/\S/);
    }
    expect(keyboardList(TEXTS.en).map(([k]) => k)).toEqual(keyboardList(TEXTS.tk).map(([k]) => k));
  });
});
