// The printed page of a program: its name, the date, the child's name when known, the code with
// line numbers in the editor's light colours, and the last run's output, drawing and diagnostic.
// Built as elements with text only, so nothing in a program is ever read as markup.
import { StringStream } from "@codemirror/language";
import type { Diagnostic } from "../host/types";
import type { Language, Texts } from "../i18n/texts";
import { nuvraParser, TOKEN } from "../editor/cm/language";
import { INVALID_COLOUR, THEMES } from "../editor/themes";
import { turkmenOrdinal } from "../history/history";

export interface PrintContent {
  name: string;
  date: Date;
  pupil: string | null;
  code: string;
  run: { output: string; drawing: string | null; problem: Diagnostic | null } | null; // the last
  language: Language;
  texts: Texts;
}

// Paper is white: the light theme's colours, by the token names the editor's tokenizer gives.
const light = THEMES.light;
const colourOf = (token: string) => {
  const rule = light.rules.find((r) => r.token === token);
  return rule?.foreground ? `#${rule.foreground}` : undefined;
};
const BRACKETS = [1, 2, 3].map((n) => light.colors[`editorBracketHighlight.foreground${n}`]);
function styleOf(token: string): { color?: string; fontStyle?: string } | null {
  if (token === TOKEN.keyword || token === TOKEN.number || token === TOKEN.comment || token === TOKEN.operator) {
    return { color: colourOf(token), fontStyle: token === TOKEN.comment ? "italic" : undefined };
  }
  if (token === TOKEN.string || token === TOKEN.quoteOpen || token === TOKEN.quoteClose || token === TOKEN.escape) return { color: colourOf("string") };
  if (token === TOKEN.invalid || token === TOKEN.unexpectedBracket) return { color: `#${INVALID_COLOUR.light}` };
  const bracket = /^bracket(\d)$/.exec(token);
  return bracket ? { color: BRACKETS[Number(bracket[1])] } : null;
}

// Each line as runs of text with their colours, as the editor's tokenizer cuts them.
export function colouredLines(code: string): { text: string; style: ReturnType<typeof styleOf> }[][] {
  const state = nuvraParser.startState!(4);
  return code.split("\n").map((line) => {
    const stream = new StringStream(line, 4, 4);
    const runs: { text: string; style: ReturnType<typeof styleOf> }[] = [];
    while (!stream.eol()) {
      const token = nuvraParser.token(stream, state);
      runs.push({ text: stream.current(), style: token ? styleOf(token) : null });
      stream.start = stream.pos;
    }
    return runs;
  });
}

function element(doc: Document, tag: string, className: string, text?: string): HTMLElement {
  const e = doc.createElement(tag);
  e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

export function problemText(d: Diagnostic, language: Language, t: Texts): string {
  return t.printProblem
    .replace("{code}", d.code)
    .replace("{line}", language === "tk" ? turkmenOrdinal(d.line) : String(d.line))
    .replace("{message}", language === "tk" ? d.message : d.original_message);
}

export function printSheet(doc: Document, c: PrintContent): HTMLElement {
  const t = c.texts;
  const sheet = element(doc, "section", "print-sheet");
  const head = sheet.appendChild(element(doc, "header", "print-head"));
  head.appendChild(element(doc, "h1", "", c.name));
  const locale = c.language === "tk" ? "tk-TM" : "en-GB";
  head.appendChild(element(doc, "span", "print-date", c.date.toLocaleString(locale, { dateStyle: "long", timeStyle: "short" })));
  if (c.pupil) head.appendChild(element(doc, "span", "print-pupil", t.printPupil.replace("{name}", c.pupil)));

  sheet.appendChild(element(doc, "h2", "", t.printProgram));
  const code = sheet.appendChild(element(doc, "div", "print-code"));
  const lines = colouredLines(c.code);
  if (lines.length > 1 && lines.at(-1)!.length === 0) lines.pop(); // the line end of the last line
  lines.forEach((runs, i) => {
    const line = code.appendChild(element(doc, "div", "print-line"));
    line.appendChild(element(doc, "span", "print-number", String(i + 1)));
    const text = line.appendChild(element(doc, "span", "print-text"));
    for (const run of runs) {
      const span = text.appendChild(element(doc, "span", "", run.text));
      if (run.style?.color) span.style.color = run.style.color;
      if (run.style?.fontStyle) span.style.fontStyle = run.style.fontStyle;
    }
  });

  if (!c.run) {
    sheet.appendChild(element(doc, "p", "print-note", t.printNoRun));
    return sheet;
  }
  if (c.run.problem) sheet.appendChild(element(doc, "p", "print-problem", problemText(c.run.problem, c.language, t)));
  if (c.run.output) {
    sheet.appendChild(element(doc, "h2", "", t.output));
    sheet.appendChild(element(doc, "pre", "print-output", c.run.output));
  }
  if (c.run.drawing) {
    sheet.appendChild(element(doc, "h2", "", t.graphics));
    const picture = sheet.appendChild(doc.createElement("img"));
    picture.className = "print-drawing";
    picture.alt = t.graphics;
    picture.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(c.run.drawing)}`;
  }
  return sheet;
}
