// Words typed without Turkmen letters: "yaz" for "ýaz", "gaytala" for "gaýtala". A word that a
// diagnostic names (an unknown statement, name or function) is folded to plain look-alike
// letters and matched against the language's words and the names the program defines.
import type { Diagnostic } from "../host/types";
import { KEYWORDS } from "./language";

// The diagnostics each text model of the editor shows, set with its markers, for the quick fix.
export const shownDiagnostics = new WeakMap<object, readonly Diagnostic[]>();

// Each Turkmen letter's plain look-alike; upper case folds alike.
const PLAIN: Readonly<Record<string, string>> = { ý: "y", ň: "n", ö: "o", ü: "u", ç: "c", ş: "s", ä: "a", ž: "z" };

export const fold = (word: string): string => [...word.toLowerCase()].map((letter) => PLAIN[letter] ?? letter).join("");

// The language's words by their folded form: "yaz" → ["ýaz"], "gos" → ["goş", "goý"].
export const FOLDED_WORDS: ReadonlyMap<string, readonly string[]> = KEYWORDS.reduce((table, word) => {
  table.set(fold(word), [...(table.get(fold(word)) ?? []), word]);
  return table;
}, new Map<string, string[]>());

// The word each diagnostic names, read from its fixed English text.
const NAMED: Readonly<Record<string, RegExp>> = {
  E102: /^Unknown statement (\S+)$/u,
  E200: /^Undefined variable: (\S+)$/u,
  E232: /^Undefined function: (\S+)$/u,
};

const WORD = /[\p{L}_][\p{L}\p{N}_]*/gu;

// The words of a line outside its strings and comments, with their columns (1-based).
function codeWords(line: string): { word: string; column: number }[] {
  const words: { word: string; column: number }[] = [];
  let code = "";
  let inString = false;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
      code += " ".repeat(c === "\\" ? 2 : 1);
      continue;
    }
    if (c === "#") break;
    if (c === '"') inString = true;
    code += c === '"' ? " " : c;
  }
  for (const match of code.matchAll(WORD)) words.push({ word: match[0], column: match.index + 1 });
  return words;
}

// The names a program gives: variables set with goý, functions and their parameters.
export function definedNames(source: string): Set<string> {
  const names = new Set<string>();
  for (const line of source.split("\n")) {
    const words = codeWords(line).map((w) => w.word);
    if (words[0] === "goý" && words[1]) names.add(words[1]);
    if (words[0] === "funksiýa") words.slice(1).forEach((name) => names.add(name));
  }
  return names;
}

export interface Suggestion {
  word: string; // as typed
  line: number;
  column: number; // where it starts, 1-based
  candidates: string[]; // what it may have meant, in a stable order
}

// What a diagnostic's word may have meant; null when it names no word, the word sits in a string
// or comment, or nothing matches.
export function suggestionFor(diagnostic: Diagnostic, source: string): Suggestion | null {
  const word = NAMED[diagnostic.code]?.exec(diagnostic.original_message)?.[1];
  if (!word) return null;
  const line = source.split("\n")[diagnostic.line - 1] ?? "";
  const at = codeWords(line).find((w) => w.word === word && w.column >= diagnostic.column);
  if (!at) return null;
  const names = definedNames(source);
  if (names.has(word)) return null;
  const folded = fold(word);
  const candidates = [...(FOLDED_WORDS.get(folded) ?? []), ...[...names].filter((name) => fold(name) === folded)].filter(
    (candidate, i, all) => candidate !== word && all.indexOf(candidate) === i,
  );
  return candidates.length > 0 ? { word, line: diagnostic.line, column: at.column, candidates } : null;
}
