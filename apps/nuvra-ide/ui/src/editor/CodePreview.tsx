// The program's text drawn by the page itself, as the editor draws it, while the editor's
// component loads: the child sees the program at once. Keys typed and the place clicked meanwhile
// are kept for the editor, which takes them over when it is there.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Settings, Theme } from "../settings/settings";
import { THEMES } from "./themes";
import { previewLines, type PreviewToken, type TokenKind } from "./preview";

// The editor's own measures, shared with it.
export const EDITOR_FONT = "'Cascadia Code', 'Consolas', 'DejaVu Sans Mono', monospace";
export const LINE_HEIGHT = 28;
export const PADDING_TOP = 20;
// The font list as the editor writes it into its lines (it adds its own fallbacks).
const DRAWN_FONT = `"Cascadia Code", Consolas, "DejaVu Sans Mono", monospace, "Droid Sans Mono", monospace, monospace`;

// Where the editor put its line numbers and text last time, for the settings it had then; the
// editor's defaults otherwise.
export interface EditorLayout {
  fontSize: number;
  lineNumbers: boolean;
  lineNumbersLeft: number;
  lineNumbersWidth: number;
  contentLeft: number;
}
const LAYOUT_KEY = "nuvra.editorLayout";
const DEFAULT_LAYOUT: EditorLayout = { fontSize: 16, lineNumbers: true, lineNumbersLeft: 28, lineNumbersWidth: 50, contentLeft: 104 };

export function rememberLayout(layout: EditorLayout): void {
  const record = JSON.stringify(layout);
  try {
    if (localStorage.getItem(LAYOUT_KEY) !== record) localStorage.setItem(LAYOUT_KEY, record);
  } catch {
    // Only the next start's first picture is less exact.
  }
}

function layoutFor(settings: Settings): EditorLayout {
  try {
    const kept = JSON.parse(localStorage.getItem(LAYOUT_KEY) ?? "null") as EditorLayout | null;
    if (kept?.fontSize === settings.fontSize && kept.lineNumbers === settings.lineNumbers) return kept;
  } catch {
    // A damaged record: the defaults.
  }
  return DEFAULT_LAYOUT;
}

// The text colours of a theme, from the editor's theme itself.
function paletteOf(theme: Theme) {
  const { rules, colors } = THEMES[theme];
  const rule = (token: string) => rules.find((r) => r.token === token)?.foreground;
  const foreground = colors["editor.foreground"];
  const hex = (value: string | undefined) => (value ? `#${value}` : foreground);
  const kinds: Record<TokenKind, string> = {
    plain: foreground,
    comment: hex(rule("comment")),
    keyword: hex(rule("keyword")),
    string: hex(rule("string")),
    invalid: hex(rule("string.invalid")),
    number: hex(rule("number")),
    operator: hex(rule("operator")),
    bracket0: colors["editorBracketHighlight.foreground1"],
    bracket1: colors["editorBracketHighlight.foreground2"],
    bracket2: colors["editorBracketHighlight.foreground3"],
    unexpected: colors["editorBracketHighlight.unexpectedBracket.foreground"],
  };
  return { kinds, colors };
}

// What happened in the picture before the editor came: a place clicked, then keys typed.
export type EarlyInput = { at: { line: number; column: number } } | { text: string } | { command: string };

const KEY_COMMANDS: Record<string, string> = {
  Enter: "", // typed as a line break
  Backspace: "deleteLeft",
  Delete: "deleteRight",
  ArrowLeft: "cursorLeft",
  ArrowRight: "cursorRight",
  ArrowUp: "cursorUp",
  ArrowDown: "cursorDown",
  Home: "cursorHome",
  End: "cursorEnd",
  Tab: "tab",
};

interface Props {
  text: string;
  label: string; // the program's name, as the editor is named
  settings: Settings;
  takesFocus: boolean;
  onInput(input: EarlyInput): void;
}

export function CodePreview({ text, label, settings, takesFocus, onInput }: Props) {
  const root = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLTextAreaElement>(null);
  const probe = useRef<HTMLSpanElement>(null);
  const [charWidth, setCharWidth] = useState(0);
  const [cursor, setCursor] = useState({ line: 1, column: 1 });
  const layout = layoutFor(settings);
  const { kinds, colors } = paletteOf(settings.theme);
  const count = Math.ceil(window.innerHeight / LINE_HEIGHT) + 1;
  const lines = useMemo(() => previewLines(text, settings.tabSize, count), [text, settings.tabSize, count]);
  const lineCount = useMemo(() => text.split(/\r\n|\r|\n/).length, [text]);

  // Glyphs are as wide as the font draws them here: measured, as the editor measures.
  useLayoutEffect(() => setCharWidth(probe.current!.getBoundingClientRect().width / 100), [settings.fontSize]);

  useEffect(() => {
    if (takesFocus) input.current?.focus();
  }, [takesFocus]);

  // Text goes to the editor as typed (composed letters and pastes alike, from the box's value);
  // other keys as the editor's commands.
  useEffect(() => {
    const box = input.current!;
    const typed = (e: Event) => {
      if ((e as InputEvent).isComposing || !box.value) return;
      onInput({ text: box.value.replace(/\r\n?/g, "\n") });
      box.value = "";
    };
    const pressed = (e: KeyboardEvent) => {
      const command = KEY_COMMANDS[e.key];
      if (command === undefined || e.isComposing || e.ctrlKey || e.altKey || e.metaKey) return;
      e.preventDefault();
      onInput(command ? { command } : { text: "\n" });
    };
    box.addEventListener("input", typed);
    box.addEventListener("keydown", pressed);
    return () => {
      box.removeEventListener("input", typed);
      box.removeEventListener("keydown", pressed);
    };
  }, [onInput]);

  const clicked = (e: React.MouseEvent) => {
    e.preventDefault();
    input.current?.focus();
    if (e.button !== 0) return;
    const box = root.current!.getBoundingClientRect();
    const line = Math.min(lineCount, Math.max(1, Math.floor((e.clientY - box.top - PADDING_TOP) / LINE_HEIGHT) + 1));
    const length = lines[line - 1]?.tokens.reduce((n, t) => n + t.text.length, 0) ?? 0;
    const offset = charWidth ? Math.round((e.clientX - box.left - layout.contentLeft) / charWidth) : 0;
    const at = { line, column: Math.min(length + 1, Math.max(1, offset + 1)) };
    setCursor(at);
    onInput({ at });
  };

  const font = { fontFamily: DRAWN_FONT, fontSize: settings.fontSize, lineHeight: `${LINE_HEIGHT}px` };
  const top = (index: number) => PADDING_TOP + index * LINE_HEIGHT;
  const guideColour = colors["editorIndentGuide.background1"];
  const dimmed = lineCount > 1 && text.endsWith("\n") ? lineCount : 0;
  return (
    <div
      className="code-preview"
      ref={root}
      style={{ background: colors["editor.background"], color: colors["editor.foreground"] }}
      onMouseDown={clicked}
    >
      <div className="code-preview-lines" style={{ ...font, left: layout.contentLeft }}>
        <div className="code-preview-current" style={{ top: top(cursor.line - 1), background: colors["editor.lineHighlightBackground"] }} />
        {lines.map((line, index) => (
          <div key={index} className="code-preview-line" style={{ top: top(index) }}>
            {Array.from({ length: line.guides }, (_, level) => (
              <div
                key={level}
                className="code-preview-guide"
                style={{ left: level * settings.tabSize * charWidth, width: charWidth, boxShadow: `${guideColour} 1px 0 0 0 inset` }}
              />
            ))}
            <span>
              {shownTokens(line.tokens, settings.tabSize).map(([shown, kind], i) => (
                <span key={i} style={{ color: kinds[kind], fontStyle: kind === "comment" ? "italic" : undefined }}>
                  {shown}
                </span>
              ))}
            </span>
          </div>
        ))}
        <div
          className="code-preview-cursor"
          style={{ top: top(cursor.line - 1), left: (cursor.column - 1) * charWidth, background: colors["editorCursor.foreground"] }}
        />
        <span className="code-preview-probe" ref={probe}>
          {"\u00a0".repeat(100)}
        </span>
      </div>
      {settings.lineNumbers && (
        <div className="code-preview-numbers" style={font}>
          {lines.map((_, index) => (
            <div
              key={index}
              style={{
                top: top(index),
                left: layout.lineNumbersLeft,
                width: layout.lineNumbersWidth,
                color:
                  index + 1 === cursor.line
                    ? colors["editorLineNumber.activeForeground"]
                    : colors["editorLineNumber.foreground"] + (index + 1 === dimmed ? "66" : ""),
              }}
            >
              {index + 1}
            </div>
          ))}
        </div>
      )}
      <textarea
        ref={input}
        className="code-preview-input"
        aria-label={label}
        style={{ top: top(cursor.line - 1), left: layout.contentLeft }}
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
      />
    </div>
  );
}

// A line's tokens with spaces as the editor draws them, and tabs as far as the next tab stop.
function shownTokens(tokens: readonly PreviewToken[], tabSize: number): [string, TokenKind][] {
  let column = 0;
  return tokens.map(({ text, kind }) => {
    let shown = "";
    for (const ch of text) {
      const width = ch === "\t" ? tabSize - (column % tabSize) : 1;
      shown += ch === "\t" || ch === " " ? "\u00a0".repeat(width) : ch;
      column += width;
    }
    return [shown, kind];
  });
}
