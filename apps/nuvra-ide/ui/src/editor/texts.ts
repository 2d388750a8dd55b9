// The editor's menu, which the page draws itself, and the Turkmen of the editor component's own
// texts (its find box, suggestion list and hover), keyed by the component's English text.
import type { Language } from "../i18n/texts";

const tk = {
  cut: "Kes",
  copy: "Göçür",
  paste: "Ýelme",
  selectAll: "Hemmesini saýla",
  find: "Tap",
};

const en: typeof tk = {
  cut: "Cut",
  copy: "Copy",
  paste: "Paste",
  selectAll: "Select all",
  find: "Find",
};

export type EditorTexts = typeof tk;
export const EDITOR_TEXTS: Record<Language, EditorTexts> = { tk, en };

export const COMPONENT_TURKMEN: Readonly<Record<string, string>> = {
  // the quick fix of a word typed without Turkmen letters
  "Quick Fix": "Çalt düzediş",
  // the find and replace box
  "Find": "Tap",
  "Find / Replace": "Tap / Çalyş",
  "Previous Match": "Öňki tapylan",
  "Next Match": "Indiki tapylan",
  "Find in Selection": "Saýlanan ýerde tap",
  "Close": "Ýap",
  "Replace": "Çalyş",
  "Replace All": "Hemmesini çalyş",
  "Toggle Replace": "Çalyşmagy görkez",
  "{0} of {1}": "{0} / {1}",
  "No results": "Tapylmady",
  "Match Case": "Baş harplary tapawutlandyr",
  "Match Whole Word": "Diňe doly sözi tap",
  "Use Regular Expression": "Kadaly aňlatmany ulan",
  "Preserve Case": "Baş harplary sakla",
  "input": "girizme",
  "Only the first {0} results are highlighted, but all find operations work on the entire text.":
    "Diňe ilkinji {0} netije bellenýär, ýöne gözleg bütin tekstde işleýär.",
  "{0} found": "{0} tapyldy",
  "{0} found for '{1}'": "'{1}' üçin {0} tapyldy",
  "{0} found for '{1}', at {2}": "'{1}' üçin {0} tapyldy, {2}",
  // the suggestion list and the hover
  "Loading...": "Ýüklenýär…",
  "No suggestions.": "Teklip ýok.",
  "Suggest": "Teklip",
  "Read More": "Giňişleýin",
  "Show More": "Giňişleýin",
  "Show Less": "Gysgaça",
  "Insert": "Giriz",
  "{0}, docs: {1}": "{0}, düşündiriş: {1}",
  // the editor itself and its problems
  "editor": "redaktor",
  "Editor content": "Redaktoryň mazmuny",
  "Error": "Ýalňyşlyk",
  "Warning": "Duýduryş",
  "Info": "Maglumat",
  "Hint": "Maslahat",
  "{0} of {1} problem": "{0} / {1} ýalňyşlyk",
  "{0} of {1} problems": "{0} / {1} ýalňyşlyk",
  "{0} at {1}. ": "{0}, {1}. ",
};
