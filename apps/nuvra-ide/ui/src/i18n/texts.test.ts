import { describe, expect, it } from "vitest";
import { TEXTS } from "./texts";

describe("the text tables", () => {
  it("have the same 189 keys, each with a text, in both languages", () => {
    const tk = Object.keys(TEXTS.tk).sort();
    expect(tk).toHaveLength(189);
    expect(Object.keys(TEXTS.en).sort()).toEqual(tk);
    for (const language of ["tk", "en"] as const) {
      for (const key of tk) expect(TEXTS[language][key as keyof typeof TEXTS.tk], `${language}.${key}`).not.toBe("");
    }
    expect(TEXTS.tk.saveAs).toBe("Başga at bilen sakla");
    expect(TEXTS.en.errors).toBe("Problems");
  });
});
