// The editor's life, apart from any page component: made in an element with the child's
// settings, one editor state per tab (its text, undo history, selection and scroll kept while
// another tab shows, gone when the tab closes), settings changed in place, and taken down.
// Everything lives in the object `createEditor` returns; nothing is kept beside it.
import { acceptCompletion, autocompletion, completionKeymap } from "@codemirror/autocomplete";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { foldGutter, foldKeymap, indentUnit } from "@codemirror/language";
import { openSearchPanel, search, searchKeymap } from "@codemirror/search";
import { Compartment, EditorState, Prec, RangeSet, StateField, type Extension, type StateEffect } from "@codemirror/state";
import {
  EditorView,
  GutterMarker,
  drawSelection,
  gutterLineClass,
  dropCursor,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers,
} from "@codemirror/view";
import type { Language } from "../../i18n/texts";
import type { Theme } from "../../settings/settings";
import { acceptOnEnter } from "./completion";
import { openGotoLine } from "./gotoLine";
import { indentation } from "./indentation";
import { PHRASES, editorPhrases } from "./phrases";
import { searchCount } from "./searchCount";
import { nuvra } from "./support";
import { editorLook, editorTheme } from "./theme";

// The settings the editor follows.
export interface EditorSettings {
  theme: Theme;
  fontSize: number;
  tabSize: number;
  wordWrap: boolean;
  lineNumbers: boolean;
  autoIndent: boolean;
  language: Language;
}

export interface EditorHooks {
  // Each edit of the shown tab, with its whole new text.
  onChange?(key: string, text: string): void;
  // The cursor of the shown tab, line and column from 1.
  onCursor?(line: number, column: number): void;
  // More of the editor, in every tab's state.
  extensions?: Extension;
}

export interface NuvraEditor {
  readonly view: EditorView;
  // The tab whose text shows, or null.
  readonly shownKey: string | null;
  // Shows a tab; `text` is its text the first time it shows, afterwards its own state is used.
  show(key: string, text: string): void;
  // Shows no tab: an empty editor that cannot be typed in.
  showNothing(): void;
  // Forgets a closed tab; if it shows, the editor shows nothing.
  release(key: string): void;
  // The tabs it holds a state for.
  tabKeys(): string[];
  setSettings(settings: EditorSettings): void;
  // The name screen readers give the text area.
  setLabel(label: string): void;
  destroy(): void;
}

// A chevron down for a foldable line, right for a folded one, named in the child's language.
const foldMarks = (language: Language) => (open: boolean) => foldMark(open, PHRASES[language][open ? "Fold line" : "Unfold line"]);
function foldMark(open: boolean, title: string): HTMLElement {
  const mark = document.createElement("span");
  mark.className = open ? "cm-nuvra-fold" : "cm-nuvra-fold cm-nuvra-folded";
  mark.title = title;
  mark.innerHTML =
    `<svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true"><path d="${open ? "M1.5 4.5L7 10L12.5 4.5" : "M4.5 1.5L10 7L4.5 12.5"}" ` +
    `fill="none" stroke="currentColor" stroke-width="1.5"/></svg>`;
  return mark;
}

class FinalEmpty extends GutterMarker {
  elementClass = "cm-nuvra-final-empty";
}
const finalEmpty = new FinalEmpty();

// The last line's number is dimmed while that line is empty.
const finalLineDimmed = StateField.define<RangeSet<GutterMarker>>({
  create: (state) => finalMarks(state),
  update: (set, tr) => (tr.docChanged ? finalMarks(tr.state) : set),
  provide: (field) => gutterLineClass.from(field),
});
function finalMarks(state: EditorState): RangeSet<GutterMarker> {
  const last = state.doc.line(state.doc.lines);
  return last.length || state.doc.lines === 1 ? RangeSet.empty : RangeSet.of([finalEmpty.range(last.from)]);
}

type Slot = "theme" | "look" | "tabSize" | "wrap" | "numbers" | "indentation" | "phrases" | "label";

// What each setting becomes, by compartment.
function slotValue(slot: Slot, s: EditorSettings, label: string): Extension {
  switch (slot) {
    case "theme":
      return editorTheme(s.theme);
    case "look":
      return editorLook(s.fontSize);
    case "tabSize":
      return [EditorState.tabSize.of(s.tabSize), indentUnit.of(" ".repeat(s.tabSize))];
    case "wrap":
      return s.wordWrap ? EditorView.lineWrapping : [];
    case "numbers":
      return s.lineNumbers ? lineNumbers() : [];
    case "indentation":
      return indentation(s.autoIndent);
    case "phrases":
      // The fold marks come after the stopping points and the line numbers, as the old editor had them.
      return [editorPhrases(s.language), Prec.low(foldGutter({ markerDOM: foldMarks(s.language) }))];
    case "label":
      return label ? EditorView.contentAttributes.of({ "aria-label": label }) : [];
  }
}
const SLOTS: readonly Slot[] = ["theme", "look", "tabSize", "wrap", "numbers", "indentation", "phrases", "label"];

// Which compartments a change of settings touches.
function changedSlots(a: EditorSettings, b: EditorSettings): Slot[] {
  const slots: Slot[] = [];
  if (a.theme !== b.theme) slots.push("theme");
  if (a.fontSize !== b.fontSize) slots.push("look");
  if (a.tabSize !== b.tabSize) slots.push("tabSize");
  if (a.wordWrap !== b.wordWrap) slots.push("wrap");
  if (a.lineNumbers !== b.lineNumbers) slots.push("numbers");
  if (a.autoIndent !== b.autoIndent) slots.push("indentation");
  if (a.language !== b.language) slots.push("phrases");
  return slots;
}

interface Kept {
  state: EditorState;
  scroll: StateEffect<unknown> | null;
}

export function createEditor(parent: HTMLElement, initial: EditorSettings, hooks: EditorHooks = {}): NuvraEditor {
  let settings = initial;
  let label = "";
  const compartments = {
    theme: new Compartment(),
    look: new Compartment(),
    tabSize: new Compartment(),
    wrap: new Compartment(),
    numbers: new Compartment(),
    indentation: new Compartment(),
    phrases: new Compartment(),
    label: new Compartment(),
  } satisfies Record<Slot, Compartment>;
  const values = Object.fromEntries(SLOTS.map((slot) => [slot, slotValue(slot, settings, label)])) as Record<Slot, Extension>;
  const kept = new Map<string, Kept>();
  let shownKey: string | null = null;

  const report = EditorView.updateListener.of((update) => {
    if (shownKey === null) return;
    if (update.docChanged) hooks.onChange?.(shownKey, update.state.doc.toString());
    if (update.selectionSet || update.docChanged) reportCursor(update.state);
  });
  const reportCursor = (state: EditorState) => {
    const head = state.selection.main.head;
    const line = state.doc.lineAt(head);
    hooks.onCursor?.(line.number, head - line.from + 1);
  };

  // Shared by every tab's state: the same objects, so a state made for one tab is configured
  // like all others.
  const common: Extension = [
    history(),
    drawSelection({ cursorBlinkRate: 1000 }),
    dropCursor(),
    highlightActiveLine(),
    highlightActiveLineGutter(),
    finalLineDimmed,
    Prec.highest(keymap.of([
      { key: "Tab", run: acceptCompletion }, // Tab takes the chosen item, as Enter does
      { key: "Enter", run: acceptOnEnter },
    ])),
    // The list comes as soon as a word is begun and takes Enter at once, as the old editor's did.
    autocompletion({ activateOnTypingDelay: 10, interactionDelay: 0 }),
    search({ top: true }),
    searchCount,
    nuvra(),
    Prec.high(keymap.of([
      { key: "Mod-g", run: openGotoLine, preventDefault: true },
      { key: "Mod-Alt-g", run: openGotoLine, preventDefault: true },
      { key: "Mod-h", run: openSearchPanel, preventDefault: true },
    ])),
    keymap.of([...completionKeymap, ...searchKeymap, ...historyKeymap, ...foldKeymap, ...defaultKeymap]),
    report,
    hooks.extensions ?? [],
  ];
  const configured = (): Extension => [
    common,
    SLOTS.map((slot) => compartments[slot].of(values[slot])),
  ];
  const newState = (text: string) => EditorState.create({ doc: text, extensions: configured() });
  const nothing = () =>
    EditorState.create({ extensions: [configured(), EditorState.readOnly.of(true), EditorView.editable.of(false)] });

  // A kept state brought up to the settings of now.
  function current(state: EditorState): EditorState {
    const effects = SLOTS
      .filter((slot) => compartments[slot].get(state) !== values[slot])
      .map((slot) => compartments[slot].reconfigure(values[slot]));
    return effects.length ? state.update({ effects }).state : state;
  }

  const view = new EditorView({ parent, state: nothing() });

  function keepShown() {
    if (shownKey !== null) kept.set(shownKey, { state: view.state, scroll: view.scrollSnapshot() });
  }

  const editor: NuvraEditor = {
    view,
    get shownKey() {
      return shownKey;
    },
    show(key, text) {
      if (shownKey === key) return;
      keepShown();
      const entry = kept.get(key);
      kept.delete(key);
      shownKey = key;
      view.setState(current(entry?.state ?? newState(text)));
      if (entry?.scroll) view.dispatch({ effects: entry.scroll });
      reportCursor(view.state);
    },
    showNothing() {
      keepShown();
      shownKey = null;
      view.setState(nothing());
    },
    release(key) {
      kept.delete(key);
      if (shownKey === key) {
        shownKey = null;
        view.setState(nothing());
      }
    },
    tabKeys() {
      return shownKey === null ? [...kept.keys()] : [shownKey, ...kept.keys()];
    },
    setSettings(next) {
      const slots = changedSlots(settings, next);
      settings = next;
      if (!slots.length) return;
      for (const slot of slots) values[slot] = slotValue(slot, settings, label);
      const scroll = view.scrollSnapshot();
      view.dispatch({ effects: slots.map((slot) => compartments[slot].reconfigure(values[slot])) });
      // A new language redraws the editor from its state: its scroll comes back.
      if (slots.includes("phrases")) view.dispatch({ effects: scroll });
    },
    setLabel(next) {
      if (next === label) return;
      label = next;
      values.label = slotValue("label", settings, label);
      view.dispatch({ effects: compartments.label.reconfigure(values.label) });
    },
    destroy() {
      kept.clear();
      shownKey = null;
      view.destroy();
    },
  };
  return editor;
}
