// The first moments of a window: the program shows before the editor's component has loaded,
// drawn as the editor draws it, and what the child clicks and types meanwhile reaches the editor.
// The test build holds the component back until the test lets it go. Run under an X server like
// the other window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabModified, editorHasKeyboard, editorShows, editorText, shot, testable } from "./window.mjs";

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

const release = join(w.work, "release-editor");

// A window on `path` whose editor's component waits for `release`.
async function openHeld(path) {
  rmSync(release, { force: true });
  rmSync(join(w.dataFolder, "recovery.json"), { force: true }); // no work kept from a test before
  const s = await w.driver.session(testable, ["--automation", "--nuvra-test-dialogs", w.dialogs, "--nuvra-test-hold-editor", release, path]);
  await waitFor(() => s.find(".code-preview .code-preview-line"), "the program's first picture");
  return s;
}

// Every line as drawn: its place in the editor's area, and each letter with its colour and where
// it starts; the line numbers with theirs.
const drawnLines = (s, lineSelector, numberSelector) =>
  s.script(
    `const area = document.querySelector('.editor-host').getBoundingClientRect();
     const place = (r) => [Math.round(r.left - area.left), Math.round(r.top - area.top)];
     const lines = [...document.querySelectorAll(arguments[0])].sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top));
     const numbers = [...document.querySelectorAll(arguments[1])].sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top);
     return {
       lines: lines.map((line) => ({
         at: place(line.getBoundingClientRect()),
         letters: [...line.querySelectorAll('span span')].flatMap((span) => {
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
  it("draws the program as the editor then draws it, in both themes", { timeout: 120_000 }, async () => {
    const path = join(w.files, "ýyldyz.zh");
    writeFileSync(path, PROGRAM);
    for (const theme of ["dark", "light"]) {
      const s = await openHeld(path);
      if (theme === "light") {
        await s.click("button[title=Tema]");
        await waitFor(async () => (await s.script("return document.documentElement.dataset.theme")) === "light", "the light theme");
      }
      const picture = await drawnLines(s, ".code-preview-line", ".code-preview-numbers > div");
      await shot(s, `startup-before-editor-${theme}.png`);
      assert.equal(await s.script("return document.querySelector('.monaco-editor')"), null, "the editor is held back");
      writeFileSync(release, "");
      await editorShows(s, "funksiýa ýyldyz(ölçeg)");
      await waitFor(async () => !(await s.script("return document.querySelector('.code-preview') !== null")), "the picture gone");
      const editor = await drawnLines(s, ".view-lines .view-line", ".margin-view-overlays .line-numbers");
      assert.deepEqual(picture.lines, editor.lines.slice(0, picture.lines.length));
      assert.deepEqual(picture.numbers, editor.numbers.slice(0, picture.numbers.length));
      assert.equal(picture.lines.length, PROGRAM.split("\n").length);
      await shot(s, `startup-editor-${theme}.png`);
      await s.close();
    }
  });

  it("blinks the cursor smoothly, in steps, after the child stops typing", { timeout: 120_000 }, async () => {
    const path = join(w.files, "blink.zh");
    writeFileSync(path, "ýaz 1\n");
    writeFileSync(release, "");
    const s = await w.open(path);
    await s.type(".monaco-editor textarea", "2");
    // The opacities the cursor goes through for two seconds after the last key.
    const seen = await s.script(
      `const layer = document.querySelector('.cursors-layer');
       const seen = [layer.style.opacity];
       new MutationObserver(() => seen.at(-1) !== layer.style.opacity && seen.push(layer.style.opacity)).observe(layer, { attributes: true });
       return new Promise((done) => setTimeout(() => done(seen), 2000));`,
    );
    const fade = ["1", "0.7", "0.3", "0", "0.3", "0.7", "1"];
    const from = seen.indexOf("1");
    assert.deepEqual(seen.slice(from, from + fade.length), fade, `the cursor went through ${seen.join(" ")}`);
    await s.close();
  });

  it("hands the place clicked and the keys typed before the editor came to the editor", { timeout: 120_000 }, async () => {
    const path = join(w.files, "salam.zh");
    writeFileSync(path, 'ýaz "Salam"\nýaz 2\n');
    const s = await openHeld(path);
    assert.equal(await s.script("return document.activeElement?.classList.contains('code-preview-input')"), true, "the keyboard is on the program");
    // A click after the end of the first line, then a few words and a new line.
    const [x, y] = await s.script(
      `const line = [...document.querySelectorAll('.code-preview-line')].find((l) => l.style.top === '20px').querySelector('span').getBoundingClientRect();
       return [line.right + 30, line.top + line.height / 2];`,
    );
    await s.clickAt(x, y);
    await s.type(".code-preview-input", " # bellik");
    await s.press(Keys.enter);
    await s.type(".code-preview-input", "ýaz 1");
    assert.equal(await s.script("return document.querySelector('.monaco-editor')"), null, "typed before the editor was there");
    writeFileSync(release, "");
    await editorShows(s, "ýaz 1");
    assert.equal(await editorText(s), 'ýaz "Salam" # bellik\nýaz 1\nýaz 2\n');
    assert.ok(await editorHasKeyboard(s));
    await waitFor(activeTabModified(s), "the tab marked as changed");
    await s.close();
  });
});
