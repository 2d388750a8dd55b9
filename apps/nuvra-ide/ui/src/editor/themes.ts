// The editor's colour themes: the two fixed ones and the high-contrast one. Each builds on the component's own dark or light theme and
// colours every kind of token the language's rules produce. Every colour the program's text is
// drawn in is named here, also where it is the base theme's own: the page draws the text in them
// before the editor is there.
import type { Theme } from "../settings/settings";

// The component's own colour for what is wrong, in its dark and its light theme.
export const INVALID_COLOUR: Record<Theme, string> = { dark: "F44747", light: "CD3131", contrast: "FF9999" };

// A theme as a table: its base, the colours of the token kinds, and the editor's own colours.
export interface ThemeTable {
  base: "vs" | "vs-dark";
  inherit: boolean;
  rules: { token: string; foreground?: string; fontStyle?: string }[];
  colors: Record<string, string>;
}

export const THEMES: Record<Theme, ThemeTable> = {
  dark: {
    base: "vs-dark",
    inherit: true,
    rules: [
      { token: "keyword", foreground: "56D8C2" },
      { token: "string", foreground: "D6BF8D" },
      { token: "string.invalid", foreground: INVALID_COLOUR.dark },
      { token: "number", foreground: "ABAEFA" },
      { token: "comment", foreground: "667B87", fontStyle: "italic" },
      { token: "operator", foreground: "A9C8D7" },
    ],
    colors: {
      "editor.background": "#111a23",
      "editor.foreground": "#d6e1e8",
      "editorLineNumber.foreground": "#455969",
      "editorLineNumber.activeForeground": "#a8c1cd",
      "editor.lineHighlightBackground": "#192630",
      "editor.selectionBackground": "#24536880",
      "editorIndentGuide.background1": "#243440",
      "editorCursor.foreground": "#5be1c5",
      "editorError.foreground": `#${INVALID_COLOUR.dark}`,
      "editorWidget.background": "#182530",
      "editorBracketHighlight.foreground1": "#ffd700",
      "editorBracketHighlight.foreground2": "#da70d6",
      "editorBracketHighlight.foreground3": "#179fff",
      "editorBracketHighlight.unexpectedBracket.foreground": "#ff1212cc",
    },
  },
  light: {
    base: "vs",
    inherit: true,
    rules: [
      { token: "keyword", foreground: "007E78" },
      { token: "string", foreground: "9C6523" },
      { token: "string.invalid", foreground: INVALID_COLOUR.light },
      { token: "number", foreground: "098658" },
      { token: "comment", foreground: "84929B", fontStyle: "italic" },
    ],
    colors: {
      "editor.background": "#ffffff",
      "editor.foreground": "#000000",
      "editorLineNumber.foreground": "#237893",
      "editorLineNumber.activeForeground": "#0b216f",
      "editorIndentGuide.background1": "#d3d3d3",
      "editorBracketHighlight.foreground1": "#0431fa",
      "editorBracketHighlight.foreground2": "#319331",
      "editorBracketHighlight.foreground3": "#7b3814",
      "editorBracketHighlight.unexpectedBracket.foreground": "#ff1212cc",
      "editor.lineHighlightBackground": "#f1f6f8",
      "editorCursor.foreground": "#008b7d",
      "editorError.foreground": `#${INVALID_COLOUR.light}`,
    },
  },
  // Every token at least 7:1 on the background and on the current line.
  contrast: {
    base: "vs-dark",
    inherit: true,
    rules: [
      { token: "keyword", foreground: "7FFFD4" },
      { token: "string", foreground: "FFD98C" },
      { token: "string.invalid", foreground: INVALID_COLOUR.contrast },
      { token: "number", foreground: "D4C2FF" },
      { token: "comment", foreground: "CFCFCF", fontStyle: "italic" },
      { token: "operator", foreground: "E6E6E6" },
    ],
    colors: {
      "editor.background": "#000000",
      "editor.foreground": "#ffffff",
      "editorLineNumber.foreground": "#c4c4c4",
      "editorLineNumber.activeForeground": "#ffffff",
      "editor.lineHighlightBackground": "#1a1a1a",
      "editor.selectionBackground": "#1f5f8f",
      "editorIndentGuide.background1": "#8a8a8a",
      "editorCursor.foreground": "#ffffff",
      "editorError.foreground": `#${INVALID_COLOUR.contrast}`,
      "editorWidget.background": "#0b0b0b",
      "editorBracketHighlight.foreground1": "#ffd700",
      "editorBracketHighlight.foreground2": "#ff9eff",
      "editorBracketHighlight.foreground3": "#87cefa",
      "editorBracketHighlight.unexpectedBracket.foreground": "#ff9999",
    },
  },
};
