// The help while typing: the nineteen words of the language with their help text and the text
// each inserts (with places to fill in, moved through with Tab), and the help shown when the
// pointer rests on one of them.
import {
  acceptCompletion,
  closeCompletion,
  completionStatus,
  selectedCompletion,
  snippet,
  type Completion,
  type CompletionContext,
  type CompletionResult,
} from "@codemirror/autocomplete";
import type { EditorState, Extension } from "@codemirror/state";
import { hoverTooltip, type EditorView, type Tooltip } from "@codemirror/view";
import { COMPLETIONS, WORD_PATTERN, helpFor } from "../language";
import { contextAt } from "./language";

// The word at `offset` in a line: the one that starts, ends or goes on there.
export function wordAround(text: string, offset: number): { from: number; to: number; word: string } | null {
  const words = new RegExp(WORD_PATTERN.source, "gu");
  for (let m = words.exec(text); m; m = words.exec(text)) {
    if (m.index > offset) break;
    if (m.index + m[0].length >= offset) return { from: m.index, to: m.index + m[0].length, word: m[0] };
  }
  return null;
}

// Our snippets are written in the form `${1:text}` with `\t` for one indentation step, `$1` for a
// bare place and `$0` for where the cursor ends; the editor reads `${1:text}` and `${0}`. After
// the last place the cursor goes to the end, unless the snippet says otherwise.
export function editorTemplate(source: string): string {
  let out = "";
  let final = false;
  for (let i = 0; i < source.length; i++) {
    const ch = source[i];
    if (ch === "\\" && i + 1 < source.length && "$}\\".includes(source[i + 1])) {
      const lit = source[++i];
      out += lit === "}" ? "\\}" : lit;
      continue;
    }
    if (ch === "$") {
      const field = /^\$(?:(\d+)|\{(\d+)(?::([^}]*))?\})/.exec(source.slice(i));
      if (field) {
        const n = field[1] ?? field[2];
        if (n === "0") final = true;
        out += field[3] === undefined ? `\${${n}}` : `\${${n}:${field[3].replace(/[{}]/g, (b) => "\\" + b)}}`;
        i += field[0].length - 1;
        continue;
      }
    }
    out += ch === "{" || ch === "}" ? "\\" + ch : ch;
  }
  return final ? out : out + "${0}";
}

export const COMPLETION_OPTIONS: readonly Completion[] = COMPLETIONS.map((c) => ({
  label: c.label,
  type: "keyword",
  detail: c.help,
  info: c.help,
  apply: snippet(editorTemplate(c.snippet)),
}));

// The text an item puts in when its places keep the text they come with.
const insertedText = new Map(COMPLETIONS.map((c) => [c.label, c.snippet.replace(/\$\{\d+:([^}]*)\}|\$\d+/g, "$1")]));

// Enter takes the chosen item only when that changes the text: a child who has typed `gutardy`
// in full and presses Enter gets a new line, however soon after the last letter the list opened.
export function acceptOnEnter(view: EditorView): boolean {
  if (completionStatus(view.state) !== "active") return false;
  const chosen = selectedCompletion(view.state);
  const { head } = view.state.selection.main;
  const line = view.state.doc.lineAt(head);
  const word = wordAround(line.text, head - line.from);
  if (chosen && word && insertedText.get(chosen.label) === word.word) {
    closeCompletion(view);
    return false;
  }
  return acceptCompletion(view);
}

// All nineteen items every time, the editor filtering them by what was typed, replacing the
// whole word at the cursor. While typing they come only in the program, not in strings or
// comments, and only once a word is begun.
export function nuvraCompletions(context: CompletionContext): CompletionResult | null {
  const { state, pos } = context;
  const line = state.doc.lineAt(pos);
  const word = wordAround(line.text, pos - line.from);
  const from = word ? line.from + word.from : pos;
  const to = word ? line.from + word.to : pos;
  if (!context.explicit && (from === pos || contextAt(state, pos) !== "code")) return null;
  return { from, to, options: COMPLETION_OPTIONS, filter: true };
}

// The help for a word of the language under the pointer: the word in bold above its help.
export function hoverAt(state: EditorState, pos: number): { from: number; to: number; word: string; help: string } | null {
  const line = state.doc.lineAt(pos);
  const word = wordAround(line.text, pos - line.from);
  const help = word && helpFor(word.word);
  if (!word || !help) return null;
  return { from: line.from + word.from, to: line.from + word.to, word: word.word, help };
}

export function helpTooltip(state: EditorState, pos: number): Tooltip | null {
  const found = hoverAt(state, pos);
  if (!found) return null;
  return {
    pos: found.from,
    end: found.to,
    above: true,
    create() {
      const dom = document.createElement("div");
      dom.className = "cm-nuvra-hover";
      const title = dom.appendChild(document.createElement("div"));
      title.appendChild(document.createElement("strong")).textContent = found.word;
      dom.appendChild(document.createElement("div")).textContent = found.help;
      return { dom };
    },
  };
}

export const wordHelp: Extension = hoverTooltip((view, pos) => helpTooltip(view.state, pos));
