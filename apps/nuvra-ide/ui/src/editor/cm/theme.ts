// The editor's two colour themes and its look, built from the colour table in ../themes: each
// token colour becomes a highlight style, each editor colour the style of the part it paints.
import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { tags, type Tag } from "@lezer/highlight";
import type { Theme } from "../../settings/settings";
import { THEMES } from "../themes";
import { bracketLevelTags, unexpectedBracketTag } from "./language";

export const EDITOR_FONT = "'Cascadia Code', 'Consolas', 'DejaVu Sans Mono', monospace";
export const LINE_HEIGHT = 28;
export const PADDING = 20; // above the first line and below the last

// The table's token names and the tags of ours they colour. An escape has no colour of its own:
// it is drawn as the string it stands in.
const TOKEN_TAGS: Readonly<Record<string, readonly Tag[]>> = {
  keyword: [tags.keyword],
  string: [tags.string, tags.escape],
  "string.invalid": [tags.invalid],
  number: [tags.number],
  comment: [tags.comment],
  operator: [tags.operator],
};

// The table's editor colours and what each paints.
type Paint = (colour: string) => Record<string, Record<string, string>>;
const focusedSelection = "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground";
const EDITOR_PAINT: Readonly<Record<string, Paint>> = {
  "editor.background": (c) => ({ "&": { backgroundColor: c }, ".cm-gutters": { backgroundColor: c } }),
  "editor.foreground": (c) => ({ "&": { color: c } }),
  "editorLineNumber.foreground": (c) => ({ ".cm-lineNumbers .cm-gutterElement": { color: c } }),
  "editorLineNumber.activeForeground": (c) => ({ ".cm-lineNumbers .cm-gutterElement.cm-activeLineGutter": { color: c } }),
  "editor.lineHighlightBackground": (c) => ({ ".cm-activeLine": { backgroundColor: c } }),
  "editor.selectionBackground": (c) => ({ [focusedSelection]: { backgroundColor: c } }),
  "editor.inactiveSelectionBackground": (c) => ({ ".cm-selectionBackground": { backgroundColor: c } }),
  "editorIndentGuide.background1": (c) => ({ "&": { "--nuvra-indent-guide": c } }),
  "editorCursor.foreground": (c) => ({ ".cm-cursor, .cm-dropCursor": { borderLeftColor: c } }),
  "editorWidget.background": (c) => ({ ".cm-tooltip, .cm-panels, .cm-tooltip-autocomplete": { backgroundColor: c } }),
  // Both go to the page's own marks as variables: the squiggle is an image drawn in it.
  "editorError.foreground": (c) => ({ "&": { "--nuvra-error": c, "--nuvra-squiggle": squiggle(c) } }),
  "editorOverviewRuler.errorForeground": (c) => ({ "&": { "--nuvra-ruler-error": c } }),
  "editorGutter.foldingControlForeground": (c) => ({ ".cm-foldGutter": { color: c } }),
  "editorBracketHighlight.foreground1": () => ({}),
  "editorBracketHighlight.foreground2": () => ({}),
  "editorBracketHighlight.foreground3": () => ({}),
  "editorBracketHighlight.unexpectedBracket.foreground": () => ({}),
};
const BRACKET_COLOURS = [1, 2, 3].map((n) => `editorBracketHighlight.foreground${n}`);

// What the table leaves to the component's own dark or light theme and the old editor drew in
// its colours: selections, the background of its boxes, the overview mark and the fold marks.
const BASE_COLOURS: Readonly<Record<Theme, Readonly<Record<string, string>>>> = {
  dark: {
    "editor.inactiveSelectionBackground": "#3a3d41",
    "editorWidget.background": "#252526",
    "editorOverviewRuler.errorForeground": "#ff1212b3",
    "editorGutter.foldingControlForeground": "#c5c5c5",
  },
  contrast: {
    "editor.inactiveSelectionBackground": "#3a3a3a",
    "editorOverviewRuler.errorForeground": "#ff9999",
    "editorGutter.foldingControlForeground": "#ffffff",
  },
  light: {
    "editor.selectionBackground": "#add6ff",
    "editor.inactiveSelectionBackground": "#e5ebf1",
    "editorWidget.background": "#f3f3f3",
    "editorOverviewRuler.errorForeground": "#ff1212b3",
    "editorGutter.foldingControlForeground": "#424242",
  },
};

// A wave six pixels long and three high, repeated under a problem.
function squiggle(colour: string): string {
  const svg = `<svg xmlns='http://www.w3.org/2000/svg' width='6' height='3'><path d='M0 1.5Q1.5 3.5 3 1.5T6 1.5' fill='none' stroke='${colour}'/></svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
}

// Widths of the parts left of the text, as the old editor had them: the stopping points, the
// line numbers (room for five digits, right-aligned) and the fold marks with the gap after them.
export const STOP_GUTTER_WIDTH = 28;
export const NUMBERS_WIDTH = 50;
export const FOLD_GUTTER_WIDTH = 26;

const hex = (colour: string) => (colour.startsWith("#") ? colour : `#${colour}`);

function merge(into: Record<string, Record<string, string>>, more: Record<string, Record<string, string>>) {
  for (const [selector, style] of Object.entries(more)) into[selector] = { ...into[selector], ...style };
}

// Throws on a colour or token of the table that is not carried over here.
export function editorTheme(name: Theme): Extension {
  const table = THEMES[name];
  const colours: Record<string, string> = { ...BASE_COLOURS[name], ...table.colors };
  const styleRules: Record<string, Record<string, string>> = {};
  for (const [key, colour] of Object.entries(colours)) {
    const paint = EDITOR_PAINT[key];
    if (!paint) throw new Error(`no place for the editor colour ${key}`);
    merge(styleRules, paint(colour));
  }
  const styles = table.rules.map((rule) => {
    const tagged = TOKEN_TAGS[rule.token];
    if (!tagged) throw new Error(`no tag for the token ${rule.token}`);
    return {
      tag: [...tagged],
      ...(rule.foreground ? { color: hex(rule.foreground) } : {}),
      ...(rule.fontStyle === "italic" ? { fontStyle: "italic" } : {}),
    };
  });
  BRACKET_COLOURS.forEach((key, level) => {
    if (colours[key]) styles.push({ tag: [bracketLevelTags[level]], color: colours[key] });
  });
  const unexpected = colours["editorBracketHighlight.unexpectedBracket.foreground"];
  if (unexpected) styles.push({ tag: [unexpectedBracketTag], color: unexpected });
  const dark = name !== "light";
  return [EditorView.theme(styleRules, { dark }), syntaxHighlighting(HighlightStyle.define(styles, { themeType: dark ? "dark" : "light" }))];
}

// Padding that stretches an inline mark over its whole line's height, without moving the text.
export const FULL_LINE_PADDING = `calc(${LINE_HEIGHT / 2}px - 0.582em)`;

// The look both themes share. The caret blinks softly and glides to where it goes.
export function editorLook(fontSize: number): Extension {
  return EditorView.theme({
    "&": { fontSize: `${fontSize}px`, height: "100%" },
    "&.cm-focused": { outline: "none" },
    ".cm-scroller": { fontFamily: EDITOR_FONT, lineHeight: `${LINE_HEIGHT}px` },
    ".cm-content": { padding: `${PADDING}px 0` },
    ".cm-gutters": { border: "none" },
    ".cm-activeLineGutter": { backgroundColor: "transparent" },
    ".cm-line": { padding: "0 2px 0 0" },
    ".cm-lineNumbers .cm-gutterElement": { padding: "0", minWidth: `${NUMBERS_WIDTH}px` },
    // An empty last line has its number dimmed: it is where the text ends, not a line of it.
    ".cm-lineNumbers .cm-nuvra-final-empty": { opacity: "0.4" },
    ".cm-foldGutter .cm-gutterElement": { width: `${FOLD_GUTTER_WIDTH}px`, display: "flex", alignItems: "center" },
    // Fold marks show while the pointer is over the gutter; a folded line's mark stays.
    // They come at once and fade when it leaves.
    ".cm-nuvra-fold": { display: "flex", marginLeft: "8px", cursor: "pointer", opacity: "0", transition: "opacity 0.5s" },
    ".cm-gutters:hover .cm-nuvra-fold, .cm-nuvra-fold.cm-nuvra-folded": { opacity: "1", transition: "none" },
    ".cm-cursor, .cm-dropCursor": { borderLeftWidth: "2px", marginLeft: "0" },
    // The problem's squiggle sits at the foot of its line, one character wide also past the end.
    ".cm-lintRange-error": {
      backgroundImage: "var(--nuvra-squiggle)",
      paddingBottom: FULL_LINE_PADDING,
    },
    ".cm-lintPoint-error:after": {
      left: "-0.5ch",
      bottom: `calc(-1 * ${FULL_LINE_PADDING})`,
      width: "1ch",
      height: "3px",
      border: "none",
      backgroundImage: "var(--nuvra-squiggle)",
      backgroundRepeat: "repeat-x",
    },
    // A fade through half each way: a smooth blink that redraws four times a second, not at the
    // display's rate (each redraw of a window drawn without a GPU costs about 0.4 % of a core).
    "&.cm-focused > .cm-scroller > .cm-cursorLayer": { animationTimingFunction: "steps(3, jump-none)" },
    ".cm-cursor": { transition: "left 80ms ease-out, top 80ms ease-out" },
    ".cm-nuvra-match-count": { margin: "0 8px", whiteSpace: "nowrap" },
    ".cm-nuvra-hover": { padding: "4px 8px", maxWidth: "40em" },
    ".cm-nuvra-hover > div + div": { marginTop: "4px" },
  });
}
