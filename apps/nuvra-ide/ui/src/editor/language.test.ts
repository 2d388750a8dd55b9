import { describe, expect, it } from "vitest";
import type { Theme } from "../settings/settings";
import { INVALID_COLOUR, THEMES } from "./themes";
import { COMPLETIONS, INDENT_AFTER, KEYWORDS, OUTDENT_LINE, TOKENS, WORD_PATTERN, helpFor, wordKind } from "./language";

// Follows the token rules as the editor does: the first rule that matches at the position wins,
// and the state carries over to the next line.
function tokenize(lines: string[]): string[][] {
  const stack = ["root"];
  return lines.map((line) => {
    const tokens: string[] = [];
    let at = 0;
    while (at < line.length) {
      const rules = TOKENS.tokenizer[stack[stack.length - 1] as keyof typeof TOKENS.tokenizer];
      let matched = false;
      for (const [pattern, action] of rules) {
        const sticky = new RegExp(pattern.source, `${pattern.flags.replace("g", "")}y`);
        sticky.lastIndex = at;
        const found = sticky.exec(line);
        if (!found || found[0] === "") continue;
        const text = found[0];
        let token: string;
        if (typeof action === "string") token = action === "@brackets" ? "bracket" : action;
        else if ("cases" in action) token = (TOKENS.keywords as readonly string[]).includes(text) ? "keyword" : "identifier";
        else {
          token = action.token;
          if (action.next === "@pop") stack.pop();
          else stack.push(action.next.slice(1));
        }
        tokens.push(`${token}:${text}`);
        at += text.length;
        matched = true;
        break;
      }
      if (!matched) at += 1; // white space
    }
    return tokens;
  });
}

describe("the language", () => {
  it("has nineteen completion items, which are also the keywords", () => {
    expect(COMPLETIONS).toHaveLength(19);
    expect(KEYWORDS).toContain("goş");
    expect(helpFor("ýaz")).toBe('Teksti ýa-da sany netijede görkezýär. Mysal: ýaz "Salam!"');
    expect(helpFor("sanlar")).toBeUndefined();
  });

  it("colours built-in functions as keywords, other words as identifiers", () => {
    expect(wordKind("goş")).toBe("keyword");
    expect(wordKind("san")).toBe("keyword");
    expect(wordKind("sanlar")).toBe("identifier");
    expect(tokenize(["goý sanlar = san(1.5) # bellik"])[0]).toEqual([
      "keyword:goý",
      "identifier:sanlar",
      "operator:=",
      "keyword:san",
      "bracket:(",
      "number:1.5",
      "bracket:)",
      "comment:# bellik",
    ]);
  });

  it("takes Turkmen letters into words", () => {
    expect("ýyldyz_2 ".match(WORD_PATTERN)?.[0]).toBe("ýyldyz_2");
    expect("2ädim".match(WORD_PATTERN)?.[0]).toBe("ädim");
  });

  it("marks escapes and invalid escapes, and carries an open string to the next line", () => {
    const [first, second] = tokenize(['ýaz "a\\q\\n\\t\\"\\\\', 'dowamy" 1']);
    expect(first).toEqual([
      "keyword:ýaz",
      'string.quote:"',
      "string:a",
      "string.invalid:\\q",
      "string.escape:\\n",
      "string.escape:\\t",
      'string.escape:\\"',
      "string.escape:\\\\",
    ]);
    expect(second).toEqual(["string:dowamy", 'string.quote:"', "number:1"]);
  });

  it("indents after a block opener and moves a closer back", () => {
    for (const line of ["gaýtala 4", "  eger a > 1", "funksiýa f(a)", "bolmasa", "  bolmasa  "]) {
      expect(INDENT_AFTER.test(line), line).toBe(true);
    }
    for (const line of ["gaýtala", "egerde 4", "ýaz 1", "bolmasa 1"]) expect(INDENT_AFTER.test(line), line).toBe(false);
    for (const line of ["    gutardy", "bolmasa", "  gutardy "]) expect(OUTDENT_LINE.test(line), line).toBe(true);
    for (const line of ["gutardy 1", "ýaz gutardy"]) expect(OUTDENT_LINE.test(line), line).toBe(false);
  });
});

// The colour a theme gives a token, as the editor picks it: the rule naming the longest leading
// part of the token's name.
function colourOf(theme: Theme, token: string): string | undefined {
  const matching = THEMES[theme].rules.filter((r) => token === r.token || token.startsWith(`${r.token}.`));
  return matching.sort((a, b) => b.token.length - a.token.length)[0]?.foreground;
}

describe("the colours", () => {
  it.each(["dark", "light"] as const)("show an invalid escape as wrong and apart from string text in the %s theme", (theme) => {
    const tokens = tokenize(['ýaz "a\\qb\\n"'])[0];
    expect(tokens).toEqual(["keyword:ýaz", 'string.quote:"', "string:a", "string.invalid:\\q", "string:b", "string.escape:\\n", 'string.quote:"']);
    const invalid = colourOf(theme, "string.invalid");
    expect(invalid).toBe(INVALID_COLOUR[theme]);
    expect(invalid).not.toBe(colourOf(theme, "string"));
  });
});
