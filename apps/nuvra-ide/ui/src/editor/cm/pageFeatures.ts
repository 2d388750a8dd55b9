// What the page adds to the editor: the program's problems with their fixes, stopping points,
// the line a watched run is at, the watched program kept as it is, indentation guides, and the
// keyboard's way out of the editor.
import { forEachDiagnostic, setDiagnostics, type Action, type Diagnostic as LintDiagnostic } from "@codemirror/lint";
import { RangeSet, RangeSetBuilder, StateEffect, StateField, EditorState, type Extension, type Text } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  GutterMarker,
  ViewPlugin,
  WidgetType,
  gutter,
  gutterLineClass,
  keymap,
  showTooltip,
  type DecorationSet,
  type Tooltip,
  type ViewUpdate,
} from "@codemirror/view";
import type { Diagnostic } from "../../host/types";
import { markerMessage, markerRange } from "../diagnostics";
import { suggestionFor } from "../didYouMean";
import { FOLD_GUTTER_WIDTH, FULL_LINE_PADDING, LINE_HEIGHT, STOP_GUTTER_WIDTH } from "./theme";

// The line bulb, 16 px high, moved down from the top of the text to the middle of its line.
const BULB_DOWN = `${(LINE_HEIGHT - 16) / 2}px`;

// ---- problems

// One character at the problem, kept inside the text.
export function diagnosticRange(d: Diagnostic, doc: Text): { from: number; to: number } {
  const lineNumber = Math.min(Math.max(1, d.line), doc.lines);
  const line = doc.line(lineNumber);
  const range = markerRange({ ...d, line: lineNumber }, doc.lines, (n) => doc.line(n).length + 1);
  const from = line.from + Math.min(Math.max(0, range.startColumn - 1), line.length);
  const to = line.from + Math.min(Math.max(0, range.endColumn - 1), line.length);
  return { from, to: Math.max(from, to) };
}

// The problems as the editor marks them; a word it may have meant is an action that puts it in.
export function lintDiagnostics(list: readonly Diagnostic[], doc: Text, didYouMean: (word: string) => string): LintDiagnostic[] {
  const source = doc.toString();
  return list.map((d) => {
    const suggestion = suggestionFor(d, source);
    const actions: Action[] = (suggestion?.candidates ?? []).map((candidate) => ({
      name: didYouMean(candidate),
      apply(view) {
        const line = view.state.doc.line(suggestion!.line);
        const from = line.from + suggestion!.column - 1;
        const to = from + suggestion!.word.length;
        if (view.state.sliceDoc(from, to) !== suggestion!.word) return; // typed over meanwhile
        view.dispatch({ changes: { from, to, insert: candidate }, selection: { anchor: from + candidate.length }, userEvent: "input.fix" });
        view.focus();
      },
    }));
    return {
      ...diagnosticRange(d, doc),
      severity: "error",
      source: d.code,
      message: markerMessage(d),
      renderMessage() {
        const box = document.createElement("div");
        box.className = "cm-nuvra-problem";
        for (const text of markerMessage(d).split("\n")) box.appendChild(document.createElement("div")).textContent = text;
        return box;
      },
      actions,
    };
  });
}

export const showProblems = (state: EditorState, problems: readonly LintDiagnostic[]) => setDiagnostics(state, problems);

// The fixes of the problems under the cursor, as a small menu the keyboard moves through.
const openFixes = StateEffect.define<number | null>();
const fixMenu = StateField.define<number | null>({
  create: () => null,
  update(at, tr) {
    for (const e of tr.effects) if (e.is(openFixes)) return e.value;
    return at !== null && (tr.docChanged || tr.selection) ? null : at;
  },
  provide: (field) =>
    showTooltip.from(field, (at): Tooltip | null => (at === null ? null : { pos: at, above: false, create: fixMenuView })),
});

function fixesAt(state: EditorState, at: number): Action[] {
  const line = state.doc.lineAt(at);
  const actions: Action[] = [];
  forEachDiagnostic(state, (d, from, to) => {
    if (from <= at && at <= Math.max(to, from) && from >= line.from) actions.push(...(d.actions ?? []));
  });
  // Nothing right under the cursor: the fixes of its line.
  if (!actions.length) {
    forEachDiagnostic(state, (d, from) => {
      if (from >= line.from && from <= line.to) actions.push(...(d.actions ?? []));
    });
  }
  return actions;
}

function fixMenuView(view: EditorView) {
  const at = view.state.field(fixMenu) ?? view.state.selection.main.head;
  const actions = fixesAt(view.state, at);
  const dom = document.createElement("div");
  dom.className = "cm-nuvra-fixes";
  dom.setAttribute("role", "menu");
  const close = () => {
    view.dispatch({ effects: openFixes.of(null) });
    view.focus();
  };
  if (actions.length) {
    const heading = dom.appendChild(document.createElement("div"));
    heading.className = "cm-nuvra-fixes-heading";
    heading.textContent = view.state.phrase("Quick fix");
    dom.setAttribute("aria-label", heading.textContent);
  }
  const items = actions.map((action) => {
    const item = dom.appendChild(document.createElement("button"));
    item.className = "cm-nuvra-fix";
    item.setAttribute("role", "menuitem");
    item.tabIndex = -1;
    item.innerHTML = BULB;
    item.append(action.name);
    item.addEventListener("mousedown", (e) => e.preventDefault());
    item.addEventListener("click", () => {
      close();
      action.apply(view, at, at);
    });
    return item;
  });
  if (!items.length) {
    const none = dom.appendChild(document.createElement("div"));
    none.className = "cm-nuvra-no-fix";
    none.textContent = view.state.phrase("No fixes");
  }
  dom.addEventListener("keydown", (e) => {
    const index = items.indexOf(document.activeElement as HTMLButtonElement);
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      const next = (index + (e.key === "ArrowDown" ? 1 : items.length - 1)) % items.length;
      items[next]?.focus();
    } else if (e.key === "Escape") close();
    else return;
    e.preventDefault();
    e.stopPropagation();
  });
  return {
    dom,
    mount() {
      if (items.length) items[0].focus();
      else setTimeout(() => view.state.field(fixMenu) !== null && close(), 2500); // a note, not a menu
    },
  };
}

// The light bulb before each fix.
const BULB =
  '<svg class="cm-nuvra-bulb" width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">' +
  '<path d="M8 1.5a4.5 4.5 0 0 0-2.6 8.2c.4.3.6.8.6 1.3V12h4v-1c0-.5.2-1 .6-1.3A4.5 4.5 0 0 0 8 1.5z" fill="currentColor"/>' +
  '<path d="M6 13h4v1.5H6z" fill="currentColor"/></svg>';

const showFixes = (view: EditorView) => {
  view.dispatch({ effects: openFixes.of(view.state.selection.main.head) });
  return true;
};

// A light bulb at the start of the cursor's line while that line has a fix, over the fold
// marks' place; a click on it opens the fixes as Ctrl+. does.
class LineBulb extends WidgetType {
  constructor(readonly title: string) {
    super();
  }
  eq(other: LineBulb) {
    return other.title === this.title;
  }
  toDOM(view: EditorView) {
    const bulb = document.createElement("span");
    bulb.className = "cm-nuvra-line-bulb";
    bulb.title = this.title;
    bulb.setAttribute("aria-hidden", "true"); // the keyboard has Ctrl+., said in the editor's hint
    bulb.innerHTML = BULB;
    bulb.addEventListener("mousedown", (e) => {
      e.preventDefault();
      showFixes(view);
    });
    return bulb;
  }
  ignoreEvent() {
    return true;
  }
}

const lineBulb = StateField.define<DecorationSet>({
  create: (state) => bulbAt(state),
  update: (bulbs, tr) => (tr.docChanged || tr.selection || tr.effects.length || tr.reconfigured ? bulbAt(tr.state) : bulbs),
  provide: (field) => EditorView.decorations.from(field),
});

function bulbAt(state: EditorState): DecorationSet {
  const line = state.doc.lineAt(state.selection.main.head);
  let fixable = false;
  forEachDiagnostic(state, (d, from) => {
    if (from >= line.from && from <= line.to && d.actions?.length) fixable = true;
  });
  if (!fixable) return Decoration.none;
  return Decoration.set([Decoration.widget({ widget: new LineBulb(state.phrase("Quick fix")), side: -1 }).range(line.from)]);
}

export const quickFixes: Extension = [fixMenu, lineBulb, keymap.of([{ key: "Mod-.", run: showFixes, preventDefault: true }])];

// ---- stopping points

export const setStopLines = StateEffect.define<readonly number[]>();

// A stopping point's dot; beside a line that runs and has none, a faint spot under the pointer
// says a click sets one.
class StopMarker extends GutterMarker {
  constructor(
    readonly title: string,
    readonly kind: "nuvra-stop-point" | "nuvra-stop-spot" = "nuvra-stop-point",
  ) {
    super();
  }
  eq(other: StopMarker) {
    return other.title === this.title && other.kind === this.kind;
  }
  toDOM() {
    const dot = document.createElement("div");
    dot.className = this.kind;
    dot.title = this.title;
    return dot;
  }
}

// Keeps the gutter as wide as a dot while no line has one.
class StopSpacer extends GutterMarker {
  toDOM() {
    const room = document.createElement("div");
    room.style.width = "12px";
    return room;
  }
}

export const stopTitle = StateEffect.define<string>();

// The stopping points move with their lines as the text changes.
const stopField = StateField.define<{ title: string; set: RangeSet<StopMarker> }>({
  create: () => ({ title: "", set: RangeSet.empty }),
  update(value, tr) {
    let { title, set } = value;
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (e.is(stopTitle) && e.value !== title) {
        title = e.value;
        set = stopSet(tr.state.doc, linesOf(tr.state.doc, set), title);
      }
      if (e.is(setStopLines)) set = stopSet(tr.state.doc, e.value, title);
    }
    return set === value.set && title === value.title ? value : { title, set };
  },
});

function stopSet(doc: Text, lines: readonly number[], title: string): RangeSet<StopMarker> {
  const builder = new RangeSetBuilder<StopMarker>();
  const marker = new StopMarker(title);
  for (const line of [...new Set(lines)].filter((l) => l >= 1 && l <= doc.lines).sort((a, b) => a - b)) {
    const { from } = doc.line(line);
    builder.add(from, from, marker);
  }
  return builder.finish();
}

function linesOf(doc: Text, set: RangeSet<StopMarker>): number[] {
  const lines: number[] = [];
  set.between(0, doc.length, (from) => {
    const line = doc.lineAt(from).number;
    if (lines.at(-1) !== line) lines.push(line);
  });
  return lines;
}

export function stopLinesOf(state: EditorState): number[] {
  const field = state.field(stopField, false);
  return field ? linesOf(state.doc, field.set) : [];
}

export interface StopHooks {
  toggle(line: number): void; // a click beside a line, or F9 on it
  moved(lines: number[]): void; // the lines after an edit moved them
  refused(): void; // asked for where nothing runs, there or after
}

// A line a run never pauses at: blank, a comment, a word that ends or splits a block, a
// function's heading (its body runs when called).
const NEVER_RUNS = /^\s*(#.*|(gutardy|bolmasa)\s*(#.*)?|funksiýa(\s.*)?)?$/u;

// The first line from `line` on where a run can pause, or null.
export function runningLineFrom(doc: Text, line: number): number | null {
  for (let l = line; l <= doc.lines; l++) if (!NEVER_RUNS.test(doc.line(l).text)) return l;
  return null;
}

// Each stopping point on the line that runs next, once.
const runningLines = (doc: Text, lines: readonly number[]): number[] =>
  [...new Set(lines.map((line) => runningLineFrom(doc, line)).filter((line) => line !== null))];

export function stopPoints(hooks: () => StopHooks): Extension {
  // A point on a line that never runs goes to the next that does; one already there stays.
  const atLine = (view: EditorView, pos: number) => {
    const { doc } = view.state;
    const line = doc.lineAt(pos).number;
    const lines = stopLinesOf(view.state);
    const target = lines.includes(line) ? line : runningLineFrom(doc, line);
    if (target === null) hooks().refused();
    else if (target === line || !lines.includes(target)) hooks().toggle(target);
  };
  return [
    stopField,
    gutter({
      class: "cm-nuvra-stops",
      markers: (view) => view.state.field(stopField).set,
      lineMarker: (view, line, others) =>
        others.length || NEVER_RUNS.test(view.state.doc.lineAt(line.from).text) ? null : new StopMarker(view.state.field(stopField).title, "nuvra-stop-spot"),
      lineMarkerChange: (update) => update.docChanged || update.startState.field(stopField) !== update.state.field(stopField),
      initialSpacer: () => new StopSpacer(),
      domEventHandlers: {
        mousedown(view, line) {
          atLine(view, line.from);
          return true;
        },
      },
    }),
    keymap.of([{ key: "F9", run: (view) => (atLine(view, view.state.selection.main.head), true), preventDefault: true }]),
    EditorView.updateListener.of((update) => {
      if (!update.docChanged) return;
      const before = stopLinesOf(update.startState);
      const mapped = stopLinesOf(update.state);
      const after = runningLines(update.state.doc, mapped);
      if (before.length && (before.join() !== after.join() || mapped.join() !== after.join())) hooks().moved(after);
    }),
  ];
}

// ---- the line a watched run is at

export const setStepLine = StateEffect.define<number>(); // 0: none
const stepMark = Decoration.line({ class: "nuvra-step-line" });
// Its mark beside the text, in the fold marks' column.
class StepGutterMark extends GutterMarker {
  elementClass = "nuvra-step-gutter";
}
const stepGutterMark = new StepGutterMark();
const stepField = StateField.define<{ lines: DecorationSet; gutter: RangeSet<GutterMarker> }>({
  create: () => ({ lines: Decoration.none, gutter: RangeSet.empty }),
  update(value, tr) {
    let lines = value.lines.map(tr.changes);
    let marks = value.gutter.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setStepLine)) continue;
      const line = e.value;
      const shown = line >= 1 && line <= tr.state.doc.lines;
      const from = shown ? tr.state.doc.line(line).from : 0;
      lines = shown ? Decoration.set([stepMark.range(from)]) : Decoration.none;
      marks = shown ? RangeSet.of([stepGutterMark.range(from)]) : RangeSet.empty;
    }
    return { lines, gutter: marks };
  },
  provide: (field) => [EditorView.decorations.from(field, (v) => v.lines), gutterLineClass.from(field, (v) => v.gutter)],
});

// ---- the overview mark: each problem's line at the editor's right edge, at its height in the text

const problemRuler = ViewPlugin.fromClass(
  class {
    dom: HTMLElement;
    constructor(readonly view: EditorView) {
      this.dom = view.dom.appendChild(document.createElement("div"));
      this.dom.className = "cm-nuvra-ruler";
      this.dom.setAttribute("aria-hidden", "true");
      this.draw();
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.geometryChanged || update.heightChanged || update.transactions.some((t) => t.effects.length)) {
        this.draw();
      }
    }
    draw() {
      const { view } = this;
      const lines = new Set<number>();
      forEachDiagnostic(view.state, (_d, from) => lines.add(view.state.doc.lineAt(from).from));
      // Read the layout first, then write.
      view.requestMeasure({
        read: () => {
          const height = view.dom.clientHeight;
          const scale = height / Math.max(view.contentHeight, height);
          const above = view.documentPadding.top;
          return [...lines].map((from) => {
            const block = view.lineBlockAt(from);
            return { top: (above + block.top) * scale, height: Math.max(3, block.height * scale) };
          });
        },
        write: (marks) => {
          this.dom.replaceChildren(
            ...marks.map(({ top, height }) => {
              const mark = document.createElement("div");
              mark.style.top = `${top}px`;
              mark.style.height = `${height}px`;
              return mark;
            }),
          );
        },
      });
    }
    destroy() {
      this.dom.remove();
    }
  },
);

// ---- a watched program stays as it is, and says why when the child types in it

export const setWatched = StateEffect.define<string | null>(); // the message while watched
const watchedField = StateField.define<string | null>({
  create: () => null,
  update: (message, tr) => tr.effects.reduce((v, e) => (e.is(setWatched) ? e.value : v), message),
  provide: (field) => EditorState.readOnly.from(field, (message) => message !== null),
});

const noteAt = StateEffect.define<number | null>();
const watchedNote = StateField.define<number | null>({
  create: () => null,
  update(at, tr) {
    for (const e of tr.effects) if (e.is(noteAt)) return e.value;
    return at !== null && (tr.selection || tr.state.field(watchedField) === null) ? null : at;
  },
  provide: (field) =>
    showTooltip.from(field, (at): Tooltip | null =>
      at === null
        ? null
        : {
            pos: at,
            above: true,
            create(view) {
              const dom = document.createElement("div");
              dom.className = "cm-nuvra-read-only";
              dom.textContent = view.state.field(watchedField) ?? "";
              return { dom };
            },
          },
    ),
});

const tellWhyReadOnly = EditorView.domEventHandlers({
  beforeinput(_event, view) {
    if (view.state.field(watchedField) !== null && view.state.field(watchedNote) === null) {
      view.dispatch({ effects: noteAt.of(view.state.selection.main.head) });
    }
    return false;
  },
});

// ---- indentation guides: a thin line at each indentation step of the lines in view

const guideMark = (column: number) => Decoration.mark({ class: "cm-nuvra-guide", attributes: { "data-column": String(column) } });

function guides(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  const step = view.state.tabSize;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to; ) {
      const line = view.state.doc.lineAt(pos);
      const indent = /^ */.exec(line.text)![0].length;
      for (let column = 0; column + step <= indent; column += step) {
        builder.add(line.from + column, line.from + column + 1, guideMark(column));
      }
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

const indentGuides = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = guides(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged || update.startState.tabSize !== update.state.tabSize) {
        this.decorations = guides(update.view);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

// ---- the cursor rests after ten seconds without input, as the desktop's own caret does

export const BLINK_FOR_MS = 10_000;
export const RESTING = "cm-nuvra-resting"; // on the editor's parent element

const restingCursor = ViewPlugin.fromClass(
  class {
    timer = 0;
    constructor(readonly view: EditorView) {
      this.wake();
    }
    update(update: ViewUpdate) {
      if (update.selectionSet || update.docChanged || update.focusChanged) this.wake();
    }
    wake() {
      this.view.dom.parentElement?.classList.remove(RESTING);
      window.clearTimeout(this.timer);
      this.timer = window.setTimeout(() => this.view.dom.parentElement?.classList.add(RESTING), BLINK_FOR_MS);
    }
    destroy() {
      window.clearTimeout(this.timer);
    }
  },
);

// ---- the keyboard's way out: Escape then Tab (or Shift+Tab) goes on to the window's next part

function leaveWithTab(): Extension {
  let leaving = false;
  return EditorView.domEventHandlers({
    keydown(event) {
      if (event.key === "Escape") {
        leaving = true;
        return false;
      }
      if (event.key === "Tab" && leaving && !event.ctrlKey && !event.altKey && !event.metaKey) {
        leaving = false;
        return true; // the browser moves the keyboard on
      }
      if (!["Shift", "Control", "Alt", "Meta"].includes(event.key)) leaving = false;
      return false;
    },
    blur() {
      leaving = false;
    },
  });
}

// The element whose text tells screen reader users how the keyboard leaves the editor.
export const KEYS_HINT_ID = "editor-keys-hint";

// Everything above, for one editor.
export function pageFeatures(stops: () => StopHooks): Extension {
  return [
    EditorView.contentAttributes.of({ "aria-describedby": KEYS_HINT_ID }),
    quickFixes,
    stopPoints(stops),
    stepField,
    watchedField,
    watchedNote,
    tellWhyReadOnly,
    indentGuides,
    problemRuler,
    restingCursor,
    leaveWithTab(),
    EditorView.theme({
      ".cm-nuvra-stops .cm-gutterElement": { width: `${STOP_GUTTER_WIDTH}px`, cursor: "pointer" },
      ".cm-foldGutter .nuvra-step-gutter": {
        backgroundImage: "linear-gradient(to right, transparent 3px, var(--step-mark) 3px, var(--step-mark) 7px, transparent 7px)",
      },
      ".cm-nuvra-ruler": { position: "absolute", top: "0", right: "0", width: "7px", height: "100%", pointerEvents: "none", zIndex: "250" },
      ".cm-nuvra-ruler > div": { position: "absolute", left: "0", width: "100%", backgroundColor: "var(--nuvra-ruler-error)" },
      // The quick fix menu: a rounded box with its heading, a light bulb before each fix.
      ".cm-tooltip.cm-nuvra-fixes": {
        display: "flex",
        flexDirection: "column",
        padding: "4px",
        minWidth: "250px",
        fontSize: "13px",
        border: "1px solid #454545",
        borderRadius: "5px",
      },
      ".cm-nuvra-fixes-heading": { padding: "4px 10px 6px", fontWeight: "600", opacity: "0.5" },
      ".cm-nuvra-fix": {
        display: "flex",
        alignItems: "center",
        gap: "6px",
        textAlign: "left",
        border: "none",
        borderRadius: "3px",
        background: "transparent",
        color: "inherit",
        font: "inherit",
        padding: "4px 8px",
      },
      ".cm-nuvra-bulb": { color: "#ffcc00", flexShrink: "0" },
      // Drawn where the fold mark of its line goes, over the gutter, with the text left in place.
      ".cm-nuvra-line-bulb": {
        position: "absolute",
        zIndex: "201",
        transform: `translate(-${FOLD_GUTTER_WIDTH - 4}px, ${BULB_DOWN})`,
        cursor: "pointer",
        lineHeight: "0",
      },
      ".cm-nuvra-fix:focus": { outline: "none", backgroundColor: "var(--nuvra-fix-focus, #04395e)", color: "#fff" },
      ".cm-nuvra-no-fix": { padding: "3px 10px" },
      ".cm-nuvra-read-only": { padding: "4px 8px", maxWidth: "40em" },
      // Over the line's whole height, so the guides of lines one under another join up.
      ".cm-nuvra-guide": { boxShadow: "inset 1px 0 0 var(--nuvra-indent-guide)", padding: `${FULL_LINE_PADDING} 0` },
    }),
  ];
}
