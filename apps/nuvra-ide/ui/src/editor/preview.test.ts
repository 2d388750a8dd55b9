import { describe, expect, it } from "vitest";
import { previewLines } from "./preview";

const shown = (text: string, count = 50, tabSize = 4) =>
  previewLines(text, tabSize, count).map((line) => line.tokens.map((t) => `${t.kind}:${t.text}`));

describe("the program's first picture", () => {
  it.each([
    [
      "every kind of word",
      "goý sanlar = san(1.5) # bellik (",
      [["keyword:goý", "plain: sanlar ", "operator:=", "plain: ", "keyword:san", "bracket0:(", "number:1.5", "bracket0:)", "plain: ", "comment:# bellik ("]],
    ],
    [
      "a text going on to the next line, with escapes good and bad",
      'ýaz "a\\q\\n\ndowamy" 1 # ',
      [
        ["keyword:ýaz", "plain: ", 'string:"a', "invalid:\\q", "string:\\n"],
        ['string:dowamy"', "plain: ", "number:1", "plain: ", "comment:# "],
      ],
    ],
    [
      "brackets by how deep they nest, round and square alike, and one too many",
      "(3 - [1, (2)]) ]",
      [["bracket0:(", "number:3", "plain: ", "operator:-", "plain: ", "bracket1:[", "number:1", "plain:, ", "bracket2:(", "number:2", "bracket2:)", "bracket1:]", "bracket0:)", "plain: ", "unexpected:]"]],
    ],
    [
      "brackets that never pair",
      "ýaz (1 ]\nýaz [2",
      [
        ["keyword:ýaz", "plain: ", "unexpected:(", "number:1", "plain: ", "unexpected:]"],
        ["keyword:ýaz", "plain: ", "unexpected:[", "number:2"],
      ],
    ],
    ["a bracket closed below the lines shown", "goş(\n1\n)", [["keyword:goş", "bracket0:("]]],
    ["brackets inside texts and notes", 'ýaz "(" # [', [["keyword:ýaz", "plain: ", 'string:"("', "plain: ", "comment:# ["]]],
  ])("colours %s as the editor does", (_, text, expected) => {
    expect(shown(text, expected.length)).toEqual(expected);
  });

  it("puts a guide for every indentation step, and blank lines take theirs from around them", () => {
    const text = ["funksiýa f(x)", "  eger x", "      ýaz 1", "", "  gutardy", "", "gutardy", "\tgaýtar", ""].join("\n");
    expect(previewLines(text, 4, 9).map((line) => line.guides)).toEqual([0, 1, 2, 1, 1, 1, 0, 1, 0]);
    expect(previewLines(text, 2, 9).map((line) => line.guides)).toEqual([0, 1, 3, 2, 1, 1, 0, 1, 0]);
  });

  it("works out only the lines asked for", () => {
    expect(previewLines("a\nb\nc", 4, 2)).toHaveLength(2);
    expect(previewLines("", 4, 5)).toEqual([{ tokens: [], guides: 0 }]);
  });
});
