// Watching a program run: steps with the line lit, stopping points, the speed slider, the
// variables and calls, and the turtle drawing as it goes. Run under an X server like the other
// window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, clickGutter, editorText, lineNumberOf, setSpeed, shot, typeInEditor } from "./window.mjs";

const w = new WindowWork("watching");
before(() => w.start());
after(() => w.end());

const COUNTING = "goý s = 0\ngaýtala 3\n    goý s = s + 1\ngutardy\nýaz s\n";
const FACTORIAL =
  "funksiýa faktorial(n)\n    eger n <= 1\n        gaýtar 1\n    gutardy\n    gaýtar n * faktorial(n - 1)\ngutardy\nýaz faktorial(3)\n";
const DRAWING = 'reňk "gyzyl"\nöňe 60\nsaga 90\nöňe 40\n';

// The number of the lit line (0 for none), read from the editor as it draws it.
const litLine = (s) => lineNumberOf(s, '.nuvra-step-line');

// A variable's value and scope in the Variables view, or null.
const variable = (s, name) =>
  s.script(
    `const row = [...document.querySelectorAll('[role=table] tbody tr')].find((r) => r.cells[0].textContent === arguments[0]);
     return row ? [row.cells[1].textContent, row.cells[2].textContent] : null;`,
    name,
  );

// The line of the first red dot, 0 for none.
const stopLine = (s) => lineNumberOf(s, '.nuvra-stop-point');
const stopPoints = (s) => s.script("return document.querySelectorAll('.nuvra-stop-point').length");
const paused = (s) => s.script("return document.querySelector('.run-button span')?.textContent === 'Dowam et'");
const runEnd = (s) => waitFor(async () => (await s.findAll(".run-end")).length === 1 && s.text(await s.find(".run-end")), "the run's end", 30_000);

describe("a program run step by step", () => {
  it("lights each line with the values it made, cannot be edited meanwhile, and stops while paused", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("sanamak.zh", COUNTING), async (s) => {
      await s.press(Keys.f10);
      await waitFor(async () => (await litLine(s)) === 1 && (await paused(s)), "paused before the first statement");
      assert.match(await s.text(await s.find(".variables-view")), /Entek üýtgeýän ýok/);

      const steps = [[2, "0"], [3, "0"], [3, "1"]];
      for (const [line, value] of steps) {
        await s.press(Keys.f10);
        await waitFor(async () => (await litLine(s)) === line && (await variable(s, "s"))?.[0] === value, `line ${line} with s = ${value}`);
      }
      assert.deepEqual(await variable(s, "s"), ["1", "umumy"]);
      assert.equal(await s.script("return document.querySelector('[role=table] tr.changed td')?.textContent"), "s");

      // Typing changes nothing while the program is watched, and the editor says why.
      await typeInEditor(s, "x");
      assert.equal(await editorText(s), COUNTING);
      assert.match(await s.text(await s.find(".read-only-note")), /ädimme-ädim işleýär/);
      const note = await waitFor(() => s.find(".cm-nuvra-read-only"), "the editor's note where the child typed");
      assert.match(await s.text(note), /ädimme-ädim işleýär/);

      await s.press(Keys.shift, Keys.f5);
      await waitFor(async () => (await litLine(s)) === 0, "no line lit after the run");
      await s.click(".panel-tab:nth-child(1)");
      assert.match(await runEnd(s), /Programma duruzyldy/);
      await s.click(".panel-tab:nth-child(4)");
      assert.deepEqual(await variable(s, "s"), ["1", "umumy"]); // the last state stays
      await typeInEditor(s, "# ");
      await waitFor(async () => (await editorText(s)).includes("# "), "the editor editable again");

      // A stopping point moves with its line.
      await clickGutter(s, 5);
      await waitFor(async () => (await stopLine(s)) === 5, "a red dot at line 5");
      await s.press(Keys.control, Keys.home);
      await s.press(Keys.enter);
      await waitFor(async () => (await stopLine(s)) === 6, "the red dot moved down with its line");
    });
  });

  it("pauses a slow run at a stopping point, and continued to the end prints what Run prints", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("duralga.zh", COUNTING), async (s) => {
      await clickGutter(s, 3);
      await waitFor(async () => (await stopPoints(s)) === 1, "the red dot");
      await setSpeed(s, 3);
      await s.press(Keys.f5);
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 3, "paused at the stopping point");
      assert.deepEqual(await variable(s, "s"), ["0", "umumy"]);
      await s.press(Keys.f5); // Continue: the loop comes round to the stopping point again
      await waitFor(async () => (await paused(s)) && (await variable(s, "s"))?.[0] === "1", "paused there again");

      await clickGutter(s, 3); // taken away while the run waits
      await waitFor(async () => (await stopPoints(s)) === 0, "no red dot");
      await s.click(".run-button");
      const watched = await runEnd(s);
      assert.equal(await s.text(await s.find(".program-output")), "3");

      await setSpeed(s, 4);
      await s.click('.panel-actions [aria-label="Arassala Netije"]');
      await waitFor(async () => (await s.findAll(".run-end")).length === 0, "the output cleared");
      await s.press(Keys.f5);
      const plain = await runEnd(s);
      assert.equal(await s.text(await s.find(".program-output")), "3");
      assert.equal(watched.replace(/\s+/g, " "), plain.replace(/\s+/g, " ")); // same end, same instruction count
    });
  });

  it("shows the calls and the innermost call's variables inside a recursion", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("faktorial.zh", FACTORIAL), async (s) => {
      await clickGutter(s, 3);
      await waitFor(async () => (await stopPoints(s)) === 1, "the red dot");
      await s.press(Keys.f5); // full speed, up to the stopping point
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 3, "paused in the deepest call");
      await s.click('.panel-tab:nth-child(4)');
      const calls = await s.script("return [...document.querySelectorAll('.call-list li')].map((li) => li.textContent)");
      assert.deepEqual(calls, ["faktorial(1)setir 5", "faktorial(2)setir 5", "faktorial(3)setir 7", "Esasy programma"]);
      assert.deepEqual(await variable(s, "n"), ["1", "ýerli"]);
      await shot(s, "step-by-step-dark-tk.png");

      // The same paused run in the other theme and language.
      await s.click(".preferences .icon-button");
      await waitFor(async () => (await s.script("return document.documentElement.dataset.theme")) === "light", "the light theme");
      await shot(s, "step-by-step-light-tk.png");
      await s.click('[aria-label="Sazlamalar"]');
      await s.clickElement(await s.byText("[role=radio]", "English"));
      await s.click(".dialog-footer .primary");
      await waitFor(async () => (await s.text(await s.find(".run-button span"))) === "Continue", "the page in English");
      assert.deepEqual(await variable(s, "n"), ["1", "local"]);
      await shot(s, "step-by-step-light-en.png");
      await s.click(".preferences .icon-button");
      await shot(s, "step-by-step-dark-en.png");

      await s.press(Keys.f5);
      await runEnd(s);
      assert.equal(await s.text(await s.find(".program-output")), "6");
    });
  });

  it("grows the drawing line by line with the turtle on it, which stays at the end", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("cyzyk.zh", DRAWING), async (s) => {
      await s.press(Keys.f10);
      for (let i = 0; i < 3; i++) await s.press(Keys.f10); // up to the second line, after the turn
      const picture = () => s.script("return decodeURIComponent(document.querySelector('img[alt=\"Nuvra çyzgysy\"]')?.src.split(',')[1] ?? '')");
      await waitFor(async () => (await picture()).includes("<polygon"), "the turtle on the growing drawing");
      assert.equal((await picture()).match(/<path /g).length, 1);
      await shot(s, "step-by-step-drawing-dark-en.png");
      await s.press(Keys.f5);
      await runEnd(s).catch(() => {});
      // The turtle stays on the finished drawing until the next run.
      await waitFor(async () => (await picture()).match(/<path /g)?.length === 2 && (await picture()).includes("polygon"), "the finished drawing");
    });
  });
});
