// A tab's history: every run keeps the program as it was, the history view shows how each run
// ended beside the text now, and going back is one change that undo takes back. Nothing is
// written to the program's file until the child saves.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { EDITOR, WindowWork, editorText, shot, typeInEditor } from "./window.mjs";

const w = new WindowWork("history");
before(() => w.start());
after(() => w.end());

// A run to its end, its output cleared after it so that the next run's end is told apart.
// A failed run shows its problems: the output view is brought back each time it is looked for.
async function runEnds(s, count) {
  await waitFor(
    async () => {
      await s.click(".panel-tab:nth-child(1)");
      return s.find(".run-end");
    },
    `run ${count} to end`,
    30_000,
  );
  await s.click('[aria-label="Arassala Netije"]');
  await waitFor(async () => (await s.findAll(".run-end")).length === 0, `run ${count} cleared`);
}

// The timeline as the child reads it, newest first.
const timeline = (s) => s.script("return [...document.querySelectorAll('.timeline-item .words')].map((e) => e.textContent)");

async function runAs(s, text, count) {
  await s.script("document.querySelector(arguments[0]).focus()", EDITOR);
  await s.press(Keys.control, "a");
  await typeInEditor(s, text);
  await waitFor(async () => (await editorText(s)) === text.replaceAll(Keys.enter, "\n"), `the program ${count}`);
  await s.press(Keys.f5);
  await runEnds(s, count);
}

describe("the history of a tab", () => {
  it("keeps each run, goes back to the last one that ran in one undoable change, and saves nothing", { timeout: 180_000 }, async () => {
    const file = join(w.files, "salam.zh");
    await w.withWindow(w.openProgram("salam.zh", "ýaz 1\n"), async (s) => {
      await s.press(Keys.f5);
      await runEnds(s, 1);
      await runAs(s, "ýaz 2", 2);
      await runAs(s, "ýaz 2" + Keys.enter + "ýaz b", 3); // b has no value: the run fails on line 2

      await s.click('.activity[aria-label="Taryh"]');
      await waitFor(async () => (await timeline(s)).length === 3, "three runs in the history");
      assert.deepEqual(await timeline(s), ["ýalňyşlyk E200, 2-nji setir", "işledi", "işledi"]);
      // The newest is chosen: it is the text now, so no line differs.
      assert.equal(await s.script("return document.querySelectorAll('.compare-lines .line.removed, .compare-lines .line.added').length"), 0);
      await s.click(".timeline li:nth-child(2) .timeline-item");
      await waitFor(
        async () => (await s.script("return [...document.querySelectorAll('.compare-lines .line.added .code')].map((e) => e.textContent)")).join() === "ýaz b",
        "the line added since the second run marked",
      );
      await shot(s, "history-view.png");

      await s.press(Keys.control, Keys.shift, "h");
      await waitFor(async () => (await editorText(s)) === "ýaz 2", "the last text that ran back in the editor");
      assert.equal(readFileSync(file, "utf8"), "ýaz 1\n", "the file is as it was opened");

      await s.press(Keys.control, "z");
      await waitFor(async () => (await editorText(s)) === "ýaz 2\nýaz b", "undo brings the broken text back");

      // Any snapshot, through its own button.
      await s.click('.activity[aria-label="Taryh"]');
      await s.click(".timeline li:nth-child(3) .timeline-item");
      await waitFor(async () => (await s.script("return document.querySelector('.compare-side .compare-lines')?.textContent ?? ''")).includes("ýaz 1"), "the first run's text");
      await s.click(".compare-head button");
      await waitFor(async () => (await editorText(s)) === "ýaz 1\n", "the first run's text in the editor");
      assert.equal(readFileSync(file, "utf8"), "ýaz 1\n");
    });
  });

  it("keeps a document's history after the window closes, and says when none ran", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("salam.zh", "ýaz 1\n"), async (s) => {
      await s.click('.activity[aria-label="Taryh"]');
      await waitFor(async () => (await timeline(s)).length >= 3, "the runs of the earlier window");
    });
    await w.withWindow(w.openProgram("taze.zh", "ýaz c\n"), async (s) => {
      await s.press(Keys.f5);
      await runEnds(s, 1);
      await s.press(Keys.control, Keys.shift, "h");
      await waitFor(async () => (await s.script("return document.querySelector('.notification-text')?.textContent ?? ''")).includes("işlän nusgasy ýok"), "the notice");
      assert.equal(await editorText(s), "ýaz c\n");
    });
  });
});
