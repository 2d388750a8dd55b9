import { describe, expect, it } from "vitest";
import { exampleTab } from "../files/tabs";
import { EXAMPLES, START_EXAMPLE, badgeNumber, isDrawing, preview } from "./examples";

describe("examples", () => {
  it("are the fifteen, the sixth opening at start", () => {
    expect(EXAMPLES.map((e) => e.id)).toEqual([
      "salam", "hasap", "uytgeyan", "sert", "gaytala", "inedordul", "ucburc", "nagyş",
      "tanyslyk", "kalkulyator", "tekst", "massiw", "funksiya", "faktorial", "massiw-jem",
    ]);
    expect(EXAMPLES[5]).toBe(START_EXAMPLE);
    expect(EXAMPLES.filter(isDrawing).map((e) => e.id)).toEqual(["inedordul", "ucburc", "nagyş"]);
    for (const e of EXAMPLES) expect(e.code.endsWith("\n") && !e.code.endsWith("\n\n"), e.id).toBe(true);
    expect(exampleTab(EXAMPLES[7]).name).toBe("nagyş.zh");
    expect(badgeNumber(0)).toBe("01");
    expect(badgeNumber(14)).toBe("15");
  });

  it("preview the first three lines that are neither empty nor comments", () => {
    expect(preview(EXAMPLES[0].code)).toBe('ýaz "Salam, dünýä!"\nýaz "Men Nuvra bilen öwrenýärin."');
    expect(preview(EXAMPLES[8].code)).toBe('goý at = giriz("Adyň: ")\nýaz "Salam, " + at + "!"');
    expect(preview(EXAMPLES[5].code)).toBe('reňk "gök"\ngaýtala 4\n    öňe 100');
  });
});
