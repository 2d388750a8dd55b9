// The program's first lines as the editor will draw them, worked out without the editor: the
// page shows them while the editor's component loads. The token rules are the language's own
// (`TOKENS`), brackets are coloured by how deep they nest, and indentation guides stand where the
// editor puts them, so that nothing moves when the editor takes over. The rules' own patterns are
// used; a note, a quote and a bracket are known by their one character, as the rules know them.
import { KEYWORDS, TOKENS } from "./language";

export type TokenKind =
  | "plain"
  | "comment"
  | "keyword"
  | "string"
  | "invalid"
  | "number"
  | "operator"
  | "bracket0"
  | "bracket1"
  | "bracket2"
  | "unexpected";

export interface PreviewToken {
  text: string;
  kind: TokenKind;
}

export interface PreviewLine {
  tokens: PreviewToken[];
  guides: number; // indentation guides drawn on this line
}

// The patterns of the rules that give these tokens, made to match where a token starts.
function patternOf(state: keyof typeof TOKENS.tokenizer, action: unknown): RegExp {
  const rule = (TOKENS.tokenizer[state] as readonly (readonly [RegExp, unknown])[]).find(
    ([, a]) => JSON.stringify(a) === JSON.stringify(action),
  )!;
  return new RegExp(rule[0].source, `${rule[0].flags.replace("g", "")}y`);
}
const WORD = patternOf("root", { cases: { "@keywords": "keyword", "@default": "identifier" } });
const NUMBER = patternOf("root", "number");
const OPERATOR = patternOf("root", "operator");
const STRING_TEXT = patternOf("string", "string");
const ESCAPE = patternOf("string", "string.escape");
const OPENING = "([";
const CLOSING = ")]";

interface Bracket {
  line: number;
  token: number;
  type: number; // 0 round, 1 square
}

// Splits one line into tokens by the language's rules; `inString` is where the last line left off.
function tokenize(line: string, inString: boolean): { tokens: PreviewToken[]; inString: boolean } {
  const tokens: PreviewToken[] = [];
  const push = (text: string, kind: TokenKind) => {
    const last = tokens[tokens.length - 1];
    if (last && last.kind === kind) last.text += text;
    else tokens.push({ text, kind });
  };
  const match = (pattern: RegExp, at: number) => {
    pattern.lastIndex = at;
    return pattern.exec(line)?.[0];
  };
  let at = 0;
  while (at < line.length) {
    let text: string | undefined;
    if (inString) {
      if ((text = match(STRING_TEXT, at)) || (text = match(ESCAPE, at))) push(text, "string");
      else if (line[at] === "\\") push((text = line.slice(at, at + 2)), "invalid");
      else {
        push((text = '"'), "string");
        inString = false;
      }
    } else if (line[at] === "#") {
      push((text = line.slice(at)), "comment");
    } else if (line[at] === '"') {
      push((text = '"'), "string");
      inString = true;
    } else if ((text = match(WORD, at))) {
      push(text, KEYWORDS.includes(text) ? "keyword" : "plain");
    } else if ((text = match(NUMBER, at))) {
      push(text, "number");
    } else if ((text = match(OPERATOR, at))) {
      push(text, "operator");
    } else if (OPENING.includes(line[at]) || CLOSING.includes(line[at])) {
      tokens.push({ text: (text = line[at]), kind: "bracket0" }); // its colour comes with its pair
    } else {
      push((text = String.fromCodePoint(line.codePointAt(at)!)), "plain");
    }
    at += text.length;
  }
  return { tokens, inString };
}

// Columns of leading white space, a tab reaching the next tab stop; -1 for a line of only white space.
function indentOf(line: string, tabSize: number): number {
  let columns = 0;
  for (const ch of line) {
    if (ch === " ") columns++;
    else if (ch === "\t") columns += tabSize - (columns % tabSize);
    else return columns;
  }
  return -1;
}

// The first `count` lines of `text`, tokenized, their brackets paired over the whole text.
export function previewLines(text: string, tabSize: number, count: number): PreviewLine[] {
  const lines = text.split(/\r\n|\r|\n/);
  const shown: PreviewToken[][] = [];
  const open: Bracket[] = [];
  let inString = false;
  lines.forEach((line, index) => {
    const result = tokenize(line, inString);
    inString = result.inString;
    if (index < count) shown.push(result.tokens);
    result.tokens.forEach((token, position) => {
      if (token.kind !== "bracket0") return;
      const colour = (bracket: Bracket, kind: TokenKind) => {
        if (bracket.line < count) shown[bracket.line][bracket.token].kind = kind;
      };
      const here = { line: index, token: position, type: OPENING.indexOf(token.text) };
      if (here.type >= 0) {
        open.push(here);
        return;
      }
      const type = CLOSING.indexOf(token.text);
      const partner = open.map((b) => b.type).lastIndexOf(type);
      if (partner < 0) {
        colour({ ...here, type }, "unexpected");
        return;
      }
      // Brackets opened inside the pair and never closed stay unpaired.
      open.splice(partner + 1).forEach((b) => colour(b, "unexpected"));
      const depth = `bracket${partner % 3}` as TokenKind;
      colour(open.pop()!, depth);
      colour(here, depth);
    });
  });
  open.forEach((b) => b.line < count && (shown[b.line][b.token].kind = "unexpected"));

  // Guides: one per indentation step begun; a blank line takes its indentation from the lines
  // with text around it.
  const indents = new Map<number, number>();
  const indentAt = (i: number) => {
    if (!indents.has(i)) indents.set(i, indentOf(lines[i], tabSize));
    return indents.get(i)!;
  };
  const nearest = (from: number, by: number) => {
    for (let i = from; i >= 0 && i < lines.length; i += by) if (indentAt(i) >= 0) return indentAt(i);
    return -1;
  };
  return shown.map((tokens, index) => {
    let columns = indentAt(index);
    if (columns < 0) {
      const above = nearest(index - 1, -1);
      const below = nearest(index + 1, 1);
      columns = above < 0 || below < 0 ? 0 : above === below ? below : 1 + Math.min(above, below);
    }
    return { tokens, guides: Math.ceil(columns / tabSize) };
  });
}
