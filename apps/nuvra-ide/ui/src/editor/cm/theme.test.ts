// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { EditorView } from "@codemirror/view";
import type { Theme } from "../../settings/settings";
import { THEMES } from "../themes";
import { SETTINGS, editorWith, takeDownEditors } from "./testView";

afterEach(takeDownEditors);

// The style sheets the editor put into the document.
const css = () => [...document.querySelectorAll("style")].map((s) => s.textContent).join("\n").toLowerCase();

// The colour the style sheets give a token in the editor's lines.
function colourOf(view: EditorView, text: string): { color?: string; italic: boolean } {
  const span = [...view.contentDOM.querySelectorAll("span")].find((s) => s.textContent === text);
  if (!span) throw new Error(`no token ${text}`);
  return styleOf(span);
}

function styleOf(span: Element): { color?: string; italic: boolean } {
  const sheet = css();
  const style: { color?: string; italic: boolean } = { italic: false };
  for (const cls of span.className.split(/\s+/).filter(Boolean)) {
    for (const rule of sheet.matchAll(new RegExp(`\\.${cls.replace(/[^\w-]/g, "\\$&")}\\s*\\{([^}]*)\\}`, "g"))) {
      style.color = /color:\s*([^;]+)/.exec(rule[1])?.[1].trim() ?? style.color;
      style.italic ||= /font-style:\s*italic/.test(rule[1]);
    }
  }
  return style;
}

const PROGRAM = 'goş san # bellik\nýaz "a\\qb\\n" 12 +';

describe.each<Theme>(["dark", "light", "contrast"])("the %s theme", (theme) => {
  it("draws every token in the table's colour", () => {
    const editor = editorWith({ ...SETTINGS, theme });
    editor.show("a", PROGRAM);
    const rules = Object.fromEntries(THEMES[theme].rules.map((r) => [r.token, r]));
    const expectToken = (text: string, token: string) => {
      const rule = rules[token];
      expect(colourOf(editor.view, text), `${text} as ${token}`).toEqual({ color: `#${rule.foreground!.toLowerCase()}`, italic: rule.fontStyle === "italic" });
    };
    expectToken("goş", "keyword");
    expectToken("san", "keyword");
    expectToken("# bellik", "comment");
    expectToken("a", "string");
    expectToken("\\q", "string.invalid");
    expectToken("\\n", "string"); // an escape in its string's colour
    expectToken("12", "number");
    if (rules.operator) expectToken("+", "operator");
  });

  it("colours brackets by depth in the table's three colours, a stray one in its own", () => {
    const editor = editorWith({ ...SETTINGS, theme });
    editor.show("a", "( [ ( ( ) ) ] ) ] x");
    editor.view.dispatch({ selection: { anchor: editor.view.state.doc.length } }); // no bracket at the cursor
    const { colors } = THEMES[theme];
    const spans = [...editor.view.contentDOM.querySelectorAll("span")].filter((s) => /^[()[\]]$/.test(s.textContent!));
    const expected = [1, 2, 3, 1, 1, 3, 2, 1]
      .map((n) => colors[`editorBracketHighlight.foreground${n}`])
      .concat(colors["editorBracketHighlight.unexpectedBracket.foreground"]);
    expect(spans.map((s) => styleOf(s).color)).toEqual(expected.map((c) => c.toLowerCase()));
  });

  it("uses every editor colour of the table", () => {
    editorWith({ ...SETTINGS, theme }).show("a", "");
    const sheet = css();
    for (const [key, colour] of Object.entries(THEMES[theme].colors)) expect(sheet, key).toContain(colour.toLowerCase());
  });
});
