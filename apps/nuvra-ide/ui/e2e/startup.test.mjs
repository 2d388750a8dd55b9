// The first moments of a window: the program shows in the editor as soon as the page is there,
// coloured as the editor colours it, and takes the child's keys at once. Run under an X server
// like the other window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { EDITOR_LINE, LINE_NUMBERS, WindowWork, activeTabModified, editorHasKeyboard, editorShows, editorText, shot, typeInEditor } from "./window.mjs";

const w = new WindowWork("startup");
before(() => w.start());
after(() => w.end());

const PROGRAM = [
  "# Ýyldyz çyzýarys.",
  'ýaz "Salam, dünýä!"',
  "",
  "funksiýa ýyldyz(ölçeg)",
  "  gaýtala 5",
  "    öňe ölçeg * [2, (3)][0]",
  "  gutardy",
  "gutardy",
  "",
].join("\n");

// Every line as drawn: its place in the editor's area, and each letter with its colour and where
// it starts; the line numbers with theirs.
const drawnLines = (s, lineSelector, numberSelector) =>
  s.script(
    `const area = document.querySelector('.editor-host').getBoundingClientRect();
     const place = (r) => [Math.round(r.left - area.left), Math.round(r.top - area.top)];
     const lines = [...document.querySelectorAll(arguments[0])];
     const numbers = [...document.querySelectorAll(arguments[1])].sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top);
     return {
       lines: lines.map((line) => ({
         at: place(line.getBoundingClientRect()),
         letters: [...line.querySelectorAll('span')].filter((span) => !span.querySelector('span')).flatMap((span) => {
           const style = getComputedStyle(span);
           const left = span.getBoundingClientRect().left - area.left;
           const width = span.getBoundingClientRect().width / Math.max(1, span.textContent.length);
           return [...span.textContent].map((letter, i) => [letter.replace('\\u00a0', ' '), style.color, style.fontStyle, Math.round(left + i * width)]);
         }),
       })),
       numbers: numbers.map((n) => [n.textContent, getComputedStyle(n).color, ...place(n.getBoundingClientRect())]),
     };`,
    lineSelector,
    numberSelector,
  );

describe("the window as it starts", () => {
  it("draws the program in the editor, coloured and numbered, in both themes", { timeout: 120_000 }, async () => {
    const path = join(w.files, "ýyldyz.zh");
    writeFileSync(path, PROGRAM);
    for (const theme of ["dark", "light"]) {
      await w.withWindow(w.open(path), async (s) => {
        await editorShows(s, "funksiýa ýyldyz(ölçeg)");
        if (theme === "light") {
          await s.click("button[title=Tema]");
          await waitFor(async () => (await s.script("return document.documentElement.dataset.theme")) === "light", "the light theme");
        }
        const editor = await drawnLines(s, EDITOR_LINE, LINE_NUMBERS);
        assert.equal(editor.lines.length, PROGRAM.split("\n").length);
        assert.deepEqual(
          editor.numbers.map((n) => n[0]),
          PROGRAM.split("\n").map((_, i) => String(i + 1)),
        );
        // Keywords, the text and the comment each in their own colour; the lines 28 px apart.
        const colourAt = (line, index) => editor.lines[line].letters[index][1];
        assert.notEqual(colourAt(3, 0), colourAt(3, 9), "a keyword and a name"); // funksiýa ýyldyz
        assert.notEqual(colourAt(1, 0), colourAt(1, 5), "a keyword and a text"); // ýaz "Salam
        assert.equal(colourAt(3, 0), colourAt(4, 2), "two keywords"); // gaýtala
        assert.equal(editor.lines[0].letters[0][2], "italic", "the comment");
        assert.equal(editor.lines[1].at[1] - editor.lines[0].at[1], 28);
        assert.equal(await s.script("return document.querySelector('.code-preview')"), null, "no second picture of the program");
        await shot(s, `startup-editor-${theme}.png`);
      });
    }
  });

  it("blinks the cursor smoothly in a few steps, and rests after the child stops typing", { timeout: 120_000 }, async () => {
    const path = join(w.files, "blink.zh");
    writeFileSync(path, "ýaz 1\n");
    await w.withWindow(w.open(path), async (s) => {
      await typeInEditor(s, "2");
      const [name, timing] = await s.script(
        "const style = getComputedStyle(document.querySelector('.cm-cursorLayer')); return [style.animationName, style.animationTimingFunction];",
      );
      assert.notEqual(name, "none");
      assert.equal(timing, "steps(3, jump-none)", "a fade in a few steps");
      // Ten seconds after the last key it rests, shown.
      await waitFor(
        async () => (await s.script("return getComputedStyle(document.querySelector('.cm-cursorLayer')).animationName")) === "none",
        "the cursor at rest",
        30_000,
      );
      assert.equal(await s.script("return getComputedStyle(document.querySelector('.cm-cursorLayer')).opacity"), "1");
      await typeInEditor(s, "3");
      await waitFor(
        async () => (await s.script("return getComputedStyle(document.querySelector('.cm-cursorLayer')).animationName")) !== "none",
        "blinking again after a key",
      );
    });
  });

  it("takes the place clicked and the keys typed as soon as the window is there", { timeout: 120_000 }, async () => {
    const path = join(w.files, "salam.zh");
    writeFileSync(path, 'ýaz "Salam"\nýaz 2\n');
    await w.withWindow(w.open(path), async (s) => {
      // A click after the end of the first line, then a few words and a new line.
      const [x, y] = await s.script(
        `const line = document.querySelector(arguments[0]).getBoundingClientRect();
         return [line.right - 10, line.top + line.height / 2];`,
        EDITOR_LINE,
      );
      await s.clickAt(x, y);
      await typeInEditor(s, " # bellik");
      await s.press(Keys.enter);
      await typeInEditor(s, "ýaz 1");
      await editorShows(s, "ýaz 1");
      assert.equal(await editorText(s), 'ýaz "Salam" # bellik\nýaz 1\nýaz 2\n');
      assert.ok(await editorHasKeyboard(s));
      await waitFor(activeTabModified(s), "the tab marked as changed");
    });
  });
});
