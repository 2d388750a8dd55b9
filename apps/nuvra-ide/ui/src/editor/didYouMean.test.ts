import { describe, expect, it } from "vitest";
import type { Diagnostic } from "../host/types";
import { FOLDED_WORDS, definedNames, fold, suggestionFor } from "./didYouMean";

const diagnostic = (code: string, english: string, line: number, column: number): Diagnostic => ({
  code,
  message: "",
  original_message: english,
  suggestion: "",
  line,
  column,
});

describe("words typed without Turkmen letters", () => {
  it("fold to their plain look-alikes, upper case alike", () => {
    expect(fold("ÝAZ")).toBe("yaz");
    expect(fold("Çepe")).toBe("cepe");
    expect(fold("öňe")).toBe("one");
    expect(fold("ýüžäşçň")).toBe("yuzascn");
  });

  it.each([
    ["yaz", ["ýaz"]],
    ["goy", ["goý"]],
    ["gaytala", ["gaýtala"]],
    ["one", ["öňe"]],
    ["cepe", ["çepe"]],
    ["renk", ["reňk"]],
    ["funksiya", ["funksiýa"]],
    ["ayyr", ["aýyr"]],
    ["gos", ["goş"]],
    ["gaytar", ["gaýtar"]],
  ])("are found in the table: %s → %s", (folded, words) => {
    expect(FOLDED_WORDS.get(folded)).toEqual(words);
  });

  it.each([
    ["an unknown statement", 'yaz "salam"\n', diagnostic("E102", "Unknown statement yaz", 1, 1), ["ýaz"]],
    ["a statement further in", "gaýtala 2\n  one 100\ngutardy\n", diagnostic("E102", "Unknown statement one", 2, 3), ["öňe"]],
    ["a built-in function", "goý a = [1]\ngoý b = ayyr(a, 0)\n", diagnostic("E232", "Undefined function: ayyr", 2, 9), ["aýyr"]],
    ["a name the program defines", "goý ýaş = 9\nýaz yas\n", diagnostic("E200", "Undefined variable: yas", 2, 5), ["ýaş"]],
    ["a function the program defines", "funksiýa köpelt(a)\n  gaýtar a\ngutardy\nýaz kopelt(2)\n", diagnostic("E232", "Undefined function: kopelt", 4, 5), ["köpelt"]],
  ])("suggest for %s", (_name, source, d, candidates) => {
    expect(suggestionFor(d, source)?.candidates).toEqual(candidates);
  });

  it.each([
    ["a word inside a string", 'ýaz "yaz"\nyaz2\n', diagnostic("E102", "Unknown statement yaz", 1, 6)],
    ["a word inside a comment", "# yaz\nýaz 1\n", diagnostic("E102", "Unknown statement yaz", 1, 3)],
    ["a name the program itself defines", "goý yaz = 1\nýaz yaz\n", diagnostic("E200", "Undefined variable: yaz", 2, 5)],
    ["a word with no look-alike", "salam 1\n", diagnostic("E102", "Unknown statement salam", 1, 1)],
    ["a diagnostic that names no word", "ýaz 1 / 0\n", diagnostic("E202", "Division by zero", 1, 5)],
  ])("suggest nothing for %s", (_name, source, d) => {
    expect(suggestionFor(d, source)).toBeNull();
  });

  it("know the names a program defines, outside strings and comments", () => {
    expect([...definedNames('goý a = 1\nfunksiýa jem(x, y)\n# goý b = 2\nýaz "goý c"\n')].sort()).toEqual(["a", "jem", "x", "y"]);
  });
});
