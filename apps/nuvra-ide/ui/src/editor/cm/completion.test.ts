// @vitest-environment jsdom
import { CompletionContext, completionStatus, currentCompletions, startCompletion, type Completion } from "@codemirror/autocomplete";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { EditorView } from "@codemirror/view";
import { COMPLETIONS } from "../language";
import { COMPLETION_OPTIONS, editorTemplate, helpTooltip, nuvraCompletions } from "./completion";
import { press, shown, tabWith, takeDownEditors } from "./testView";

afterEach(takeDownEditors);

// The list opens on a timer; on a busy machine that can take seconds.
vi.setConfig({ testTimeout: 20000 });

const ask = (text: string, explicit: boolean) => {
  const view = tabWith(text);
  return nuvraCompletions(new CompletionContext(view.state, view.state.selection.main.head, explicit));
};

describe("completion items", () => {
  it("are the nineteen words, each a keyword with its help as detail and documentation", () => {
    expect(COMPLETION_OPTIONS.map((o) => [o.label, o.type, o.detail, o.info])).toEqual(
      COMPLETIONS.map((c) => [c.label, "keyword", c.help, c.help]),
    );
  });

  it.each([
    ["all of them, replacing the whole word the cursor is in", "ýaz s|anlar", true, [4, 10]],
    ["after a word", "go|", true, [0, 2]],
    ["before a word", "ýaz |san", true, [4, 7]],
    ["with no word, at the cursor", "ýaz |", true, [4, 4]],
    ["with no word, not while typing", "ýaz |", false, null],
    ["while typing a word", "gaý|", false, [0, 3]],
    ["a word with Turkmen letters", "öň|e", false, [0, 3]],
    ["not while typing in a string", 'ýaz "gö|', false, null],
    ["not while typing in a comment", "# gö|", false, null],
    ["in a comment when asked for", "# gö|", true, [2, 4]],
  ])("%s", (_name, text, explicit, range) => {
    const result = ask(text, explicit);
    if (!range) return expect(result).toBeNull();
    expect([result!.from, result!.to]).toEqual(range);
    expect(result!.options).toHaveLength(19);
  });
});

describe("snippets", () => {
  it.each([
    ["places with text", "funksiýa ${1:jem}(${2:a}, ${3:b})\n\tgaýtar ${4:a + b}\ngutardy", "funksiýa ${1:jem}(${2:a}, ${3:b})\n\tgaýtar ${4:a + b}\ngutardy${0}"],
    ["no places", "gutardy", "gutardy${0}"],
    ["bare places and the cursor's end", "a $1 b $0 c", "a ${1} b ${0} c"],
    ["braces and escapes", "{x} \\$1 \\} ${1:y}", "\\{x\\} $1 \\} ${1:y}${0}"],
  ])("%s", (_name, ours, editors) => {
    expect(editorTemplate(ours)).toBe(editors);
  });

  const apply = (view: EditorView, label: string) => {
    const option = COMPLETION_OPTIONS.find((o) => o.label === label)!;
    const result = nuvraCompletions(new CompletionContext(view.state, view.state.selection.main.head, true))!;
    (option.apply as (v: EditorView, c: Completion, from: number, to: number) => void)(view, option, result.from, result.to ?? result.from);
  };

  it("inserts at the line's indentation, a step further for each tab, and goes through the places with Tab", () => {
    const view = tabWith("eger a\n    fu|");
    apply(view, "funksiýa");
    const places = [shown(view)];
    for (let i = 0; i < 4; i++) {
      press(view, "Tab");
      places.push(shown(view));
    }
    const body = (a: string) => `eger a\n    ${a}\ngutardy`.replace("\ngutardy", "\n    gutardy");
    expect(places).toEqual([
      body("funksiýa |jem|(a, b)\n        gaýtar a + b"),
      body("funksiýa jem(|a|, b)\n        gaýtar a + b"),
      body("funksiýa jem(a, |b|)\n        gaýtar a + b"),
      body("funksiýa jem(a, b)\n        gaýtar |a + b|"),
      body("funksiýa jem(a, b)\n        gaýtar a + b") + "|",
    ]);
  });

  it("replaces the whole word, a snippet without places leaving the cursor after it", () => {
    const view = tabWith("eger a\n    gu|tar");
    apply(view, "gutardy");
    expect(shown(view)).toBe("eger a\n    gutardy|");
  });

  it("each snippet inserts its text with its first place selected", () => {
    for (const c of COMPLETIONS) {
      const view = tabWith("|");
      apply(view, c.label);
      const text = c.snippet.replace(/\$\{\d+:([^}]*)\}/g, "$1").replace(/\t/g, "    ");
      expect(view.state.doc.toString()).toBe(text);
      const first = /\$\{1:([^}]*)\}/.exec(c.snippet)?.[1] ?? "";
      const { from, to } = view.state.selection.main;
      expect(view.state.sliceDoc(from, to)).toBe(first);
    }
  });

  it.each(["Enter", "Tab"])("is what the completion list puts in when the child picks an item with %s", async (key) => {
    const view = tabWith("gaýt|");
    startCompletion(view);
    await vi.waitFor(() => expect(currentCompletions(view.state).map((c) => c.label)).toContain("gaýtala"), { timeout: 15000 });
    expect(currentCompletions(view.state)[0].label).toBe("gaýtala");
    expect(press(view, key)).toBe(true);
    expect(shown(view)).toBe("gaýtala |4|\n    öňe 100\ngutardy");
  });
});

describe("Enter while the list is open", () => {
  it.each([
    ["a word typed in full that the item would not change: a new line", "gaýtala 2\n    öňe 10\ngutardy|", "gutardy", "gaýtala 2\n    öňe 10\ngutardy\n|"],
    ["a word begun: the item", "gut|", "gutardy", "gutardy|"],
    ["a word typed in full that the item fills out: the item", "ýaz|", "ýaz", 'ýaz |"Salam!"|'],
  ])("%s", async (_name, text, first, expected) => {
    const view = tabWith(text);
    startCompletion(view);
    await vi.waitFor(() => expect(currentCompletions(view.state)[0]?.label).toBe(first), { timeout: 15000 });
    expect(press(view, "Enter")).toBe(true);
    expect(shown(view)).toBe(expected);
    expect(completionStatus(view.state)).toBeNull();
  });
});

describe("hover", () => {
  it.each([
    ["the word in bold and its help", "goý a = go|ş(a, 4)", ["goş", COMPLETIONS[2].help]],
    ["at the word's end", "ýaz|", ["ýaz", COMPLETIONS[4].help]],
    ["nothing for another word", "goý san|lar = 1", null],
    ["nothing between words", "ýaz | 1", null],
  ])("%s", (_name, text, expected) => {
    const view = tabWith(text);
    const tooltip = helpTooltip(view.state, view.state.selection.main.head);
    if (!expected) return expect(tooltip).toBeNull();
    const { dom } = tooltip!.create(view);
    expect([dom.querySelector("strong")?.textContent, dom.lastElementChild?.textContent]).toEqual(expected);
  });
});
