// The editor with the keyboard alone, its boxes in the child's language, and stopping points
// set from the keyboard. Run under an X server like the other window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { EDITOR, EDITOR_PROBLEM, WindowWork, editorHasKeyboard, ending, editorShows, editorText, lineNumberOf, shot, typeInEditor } from "./window.mjs";

const w = new WindowWork("editor");
before(() => w.start());
after(() => w.end());

// A window on a program of its own, with the cursor at the end of its first line.
async function openWith(name, text) {
  const path = join(w.files, name);
  writeFileSync(path, text);
  const s = await w.open(path);
  return ending(s, async () => {
    await editorShows(s, text.split("\n")[0]);
    await s.press(Keys.control, Keys.home);
    await s.press(Keys.end);
  });
}

// Where the keyboard is: the region holding it, by its class.
const keyboardRegion = (s) =>
  s.script(`
    const at = document.activeElement;
    if (at?.matches(arguments[0])) return "editor";
    for (const region of ["top-bar", "explorer", "tab-strip", "editor-area", "output-panel"]) {
      if (at?.closest("." + region)) return region;
    }
    return at?.tagName ?? null;`, EDITOR);

describe("the keyboard", () => {
  it("indents with Tab, and leaves the editor with Escape then Tab or Shift+Tab", { timeout: 120_000 }, async () => {
    await w.withWindow(openWith("tab.zh", "gaýtala 2\nýaz 1\ngutardy\n"), async (s) => {
      await s.press(Keys.down);
      await s.press(Keys.home);
      await s.press(Keys.tab);
      await waitFor(async () => (await editorText(s)).split("\n")[1].startsWith("  ") || (await editorText(s)).split("\n")[1].startsWith("    "), "the line indented");
      assert.ok(await editorHasKeyboard(s), "Tab alone stays in the editor");
      const described = await s.script("return document.getElementById(document.querySelector(arguments[0]).getAttribute('aria-describedby'))?.textContent", EDITOR);
      assert.match(described, /Escape, soňra Tab/, "the editor tells how to leave it");
      const indented = await editorText(s);

      await s.press(Keys.escape);
      await s.press(Keys.tab);
      await waitFor(async () => !(await editorHasKeyboard(s)), "the keyboard out of the editor");
      assert.equal(await editorText(s), indented, "nothing typed on the way out");

      await s.script("document.querySelector(arguments[0]).focus()", EDITOR);
      await s.press(Keys.escape);
      await s.press(Keys.shift, Keys.tab);
      await waitFor(async () => !(await editorHasKeyboard(s)), "the keyboard out of the editor, backwards");
      assert.equal(await editorText(s), indented);
    });
  });

  it("goes round the window's regions with F6 and back with Shift+F6", { timeout: 120_000 }, async () => {
    await w.withWindow(openWith("f6.zh", "ýaz 1\n"), async (s) => {
      assert.equal(await keyboardRegion(s), "editor");
      await s.press(Keys.f6);
      await waitFor(async () => (await keyboardRegion(s)) === "output-panel", "the panel");
      await s.press(Keys.f6);
      await waitFor(async () => (await keyboardRegion(s)) === "top-bar", "round to the top bar");
      await s.press(Keys.shift, Keys.f6);
      await waitFor(async () => (await keyboardRegion(s)) === "output-panel", "back to the panel");
      await s.press(Keys.shift, Keys.f6);
      await waitFor(async () => (await keyboardRegion(s)) === "editor", "back in the editor");
      await s.press(Keys.shift, Keys.f6);
      await waitFor(async () => (await keyboardRegion(s)) === "tab-strip", "the tabs");
      await s.press(Keys.f6);
      await waitFor(async () => (await keyboardRegion(s)) === "editor", "the editor again");
      await typeInEditor(s, "2");
      await waitFor(async () => (await editorText(s)).startsWith("ýaz 12"), "typing where the cursor was");
    });
  });

  it("sets and takes away a stopping point on the cursor's line with F9", { timeout: 120_000 }, async () => {
    await w.withWindow(openWith("f9.zh", "ýaz 1\nýaz 2\nýaz 3\n"), async (s) => {
      await s.press(Keys.down);
      await s.press(Keys.f9);
      await waitFor(async () => (await lineNumberOf(s, ".nuvra-stop-point")) === 2, "a red dot at line 2");
      assert.equal((await s.findAll(".nuvra-stop-point")).length, 1);
      await s.press(Keys.f9);
      await waitFor(async () => (await s.findAll(".nuvra-stop-point")).length === 0, "the red dot gone");
      assert.equal(await editorText(s), "ýaz 1\nýaz 2\nýaz 3\n", "F9 types nothing");
    });
  });
});

describe("the editor's boxes", () => {
  it("show the help of a word on the first line whole, inside the window", { timeout: 120_000 }, async () => {
    await w.withWindow(openWith("hover.zh", "ýaz 1\n"), async (s) => {
      const word = await s.find(`${EDITOR} .cm-line span`);
      await s.hover(word);
      const tip = await waitFor(() => s.find(".cm-tooltip-hover"), "the word's help");
      // Inside the window, and on top of whatever is under it at each corner.
      const [box, size, onTop] = await s.script(
        `const tip = document.querySelector('.cm-tooltip-hover');
         const b = tip.getBoundingClientRect();
         const corners = [[b.left + 2, b.top + 2], [b.right - 2, b.top + 2], [b.left + 2, b.bottom - 2], [b.right - 2, b.bottom - 2]];
         return [[b.top, b.bottom, b.left, b.right], [innerWidth, innerHeight], corners.every(([x, y]) => tip.contains(document.elementFromPoint(x, y)))];`,
      );
      assert.ok(box[0] >= 0 && box[1] <= size[1] && box[2] >= 0 && box[3] <= size[0], `the box ${box} inside the window ${size}`);
      assert.ok(onTop, "nothing over the box");
      assert.match(await s.text(tip), /ýaz/);
      await shot(s, "hover-first-line-tk.png");
    });
  });

  it("speak no English in the Turkmen window: search, problem, completion, folding", { timeout: 120_000 }, async () => {
    const s = await openWith("dil.zh", "gaýtala 2\n  yaz 1\ngutardy\n");
    // Every text a box shows or reads out.
    const textsOf = (selector) =>
      s.script(
        `return [...document.querySelectorAll(arguments[0])].flatMap((box) => [box, ...box.querySelectorAll('*')])
           .flatMap((e) => [e.childNodes.length === 1 && e.firstChild.nodeType === 3 ? e.textContent : "", e.getAttribute('aria-label'), e.getAttribute('title'), e.getAttribute('placeholder')])
           .filter((t) => t && t.trim());`,
        selector,
      );
    const ENGLISH = /\b(Find|Replace|next|previous|all|match case|regexp|by word|replace all|close|Go to line|Diagnostics|No diagnostics|Completions|Fold line|Unfold line|folded code|unfold)\b/;
    const noEnglish = (texts, where) => {
      assert.ok(texts.length > 0, `${where} shows something`);
      for (const text of texts) assert.doesNotMatch(text, ENGLISH, `${where}: ${JSON.stringify(text)}`);
    };
    try {
      await s.press(Keys.control, "f");
      await waitFor(() => s.find(".cm-search"), "the search box");
      noEnglish(await textsOf(".cm-search"), "the search box");
      await shot(s, "search-tk.png");
      await s.press(Keys.escape);
      await waitFor(async () => (await s.findAll(".cm-search")).length === 0, "the search box closed");

      const mark = await waitFor(() => s.find(EDITOR_PROBLEM), "the problem marked");
      await s.hover(mark);
      await waitFor(() => s.find(".cm-tooltip-lint"), "the problem's box");
      const problem = await textsOf(".cm-tooltip-lint");
      // Its message is the Turkmen one, then the language's own English original under it.
      noEnglish(problem.slice(0, 2), "the problem's box");

      await s.script("document.querySelector(arguments[0]).focus()", EDITOR);
      await s.press(Keys.control, Keys.end);
      await typeInEditor(s, "ýa");
      await waitFor(() => s.find(".cm-tooltip-autocomplete"), "the completion list");
      noEnglish(await textsOf(".cm-tooltip-autocomplete"), "the completion list");
      await s.press(Keys.escape);

      noEnglish(await textsOf(".cm-foldGutter"), "the fold marks");
      await shot(s, "editor-boxes-tk.png");
    } finally {
      await s.close();
    }
  });
});
