// A child hands work in to a folder (a stick) through the folder dialog; the teacher opens that
// folder as a class and sees each child's row, with the files that cannot be read listed apart.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, cpSync, existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabName, editorShows, editorText, notification, shot, typeInEditor } from "./window.mjs";

const w = new WindowWork("handin");
before(() => w.start());
after(() => w.end());

// A class as a stick brings it: two tasks of a lesson, a drawing, a file cut short (Güljan's) and
// a lesson pack copied in by mistake.
const CLASS = join(dirname(fileURLToPath(import.meta.url)), "../../../nuvra-cli/tests/class");

const cells = (s) =>
  s.script(`return [...document.querySelectorAll(".class-table tbody tr")].map((row) =>
    [...row.children].map((cell) => cell.textContent.trim()))`);
const unreadable = (s) =>
  s.script(`return [...document.querySelectorAll(".class-unreadable li")].map((li) => li.textContent)`);

describe("handing work in and seeing the class", () => {
  it("writes the child's work beside the others, and the class table shows it", { timeout: 180_000 }, async () => {
    const stick = join(w.files, "fleşka");
    mkdirSync(stick);
    cpSync(CLASS, stick, { recursive: true });
    const torn = readFileSync(join(stick, "Güljan.nuvra-work"), "utf8");
    await w.withWindow(w.openNewProgram('ýaz "Salam, synp!"'), async (s) => {
      await s.press(Keys.f5);
      await waitFor(() => s.find(".run-end"), "the run's end", 30_000);
      w.answerDialogs(stick);
      await s.click('.top-bar button[aria-label="Tabşyr"]');
      await waitFor(() => s.find("#child-name"), "the question of the name");
      await s.type("#child-name", "Güljan");
      await shot(s, "hand-in-dark-tk.png");
      await s.press(Keys.enter);
      // Her name is taken by a torn file: hers gets a name of its own, the other stays as it was.
      const handedIn = join(stick, "Güljan (2).nuvra-work");
      await waitFor(() => existsSync(handedIn), "the hand-in file");
      assert.equal(readFileSync(join(stick, "Güljan.nuvra-work"), "utf8"), torn);
      const work = JSON.parse(readFileSync(handedIn, "utf8"));
      assert.equal(work.child, "Güljan");
      assert.equal(work.program.text, 'ýaz "Salam, synp!"');
      // with the history of its tab
      assert.deepEqual(work.snapshots.map((snapshot) => [snapshot.text, snapshot.ending]), [['ýaz "Salam, synp!"', "output"]]);
      await waitFor(async () => (await notification(s)) === "Işiň tabşyryldy: Güljan (2).nuvra-work", "the notification");
      assert.deepEqual(w.asked().at(-1), { kind: "folder", start: null });

      // The name is kept: the next time it is there already.
      await s.click('.top-bar button[aria-label="Tabşyr"]');
      const name = await waitFor(() => s.script("return document.querySelector('#child-name')?.value"), "the name kept");
      assert.equal(name, "Güljan");
      await s.press(Keys.escape);
      await waitFor(async () => (await s.script("return document.querySelector('#child-name')")) === null, "the question closed");

      await s.click('.activity-bar button[aria-label="Synp"]');
      await s.clickElement(await s.byText(".class-actions button", "Synpyň bukjasyny aç"));
      await waitFor(() => s.find(".class-table"), "the class table");
      assert.deepEqual(await cells(s), [
        ["Aýna", "edildi", "synanyşdy 1/3", "tabşyrmady", "tabşyrmady"],
        ["Güljan", "tabşyrmady", "tabşyrmady", "tabşyrmady", "tabşyrdy"],
        ["Jeren", "tabşyrmady", "tabşyrmady", "tabşyrdy", "tabşyrmady"],
        ["Merdan", "tabşyrmady", "edildi", "tabşyrmady", "tabşyrmady"],
      ]);
      assert.deepEqual(await unreadable(s), [
        "Güljan.nuvra-work: faýl bölünipdir (not whole JSON (at byte 191))",
        "sapak.nuvra-work: tabşyrylan iş däl (not a hand-in file)",
      ]);
      await shot(s, "class-dark-tk.png");

      // Sorted by a task, the children who did it come first.
      await s.clickElement(await s.byText(".class-table thead button", "Salam ber"));
      assert.deepEqual((await cells(s)).map((row) => row[0]), ["Merdan", "Aýna", "Güljan", "Jeren"]);

      // A child's work opens read-only in a tab of its own.
      await s.clickElement(await s.byText(".class-table tbody tr:nth-child(1) .cell-button", "edildi"));
      await waitFor(async () => (await activeTabName(s)) === "Merdan · salam.zh", "the child's work in a tab");
      await waitFor(async () => (await editorText(s)).startsWith('ýaz "Salam, " + giriz'), "the child's program");
      await typeInEditor(s, "x");
      assert.ok((await editorText(s)).startsWith('ýaz "Salam, " + giriz'), "the work is not changed");
      // Its history is the one handed in with it.
      await s.click('.activity[aria-label="Taryh"]');
      const timeline = () => s.script("return [...document.querySelectorAll('.timeline-item .words')].map((e) => e.textContent)");
      await waitFor(async () => (await timeline()).length === 2, "the handed-in history");
      assert.deepEqual(await timeline(), ["işledi · barlaglardan geçdi", "işledi"]);
      // Going back to an older run changes nothing of the work.
      await s.click(".timeline li:nth-child(2) .timeline-item");
      await s.clickElement(await s.byText(".history-action", "Şuňa gaýt"));
      await s.click(".top-bar .brand"); // back to the editor, the same tab
      await waitFor(async () => (await activeTabName(s)) === "Merdan · salam.zh", "the child's work in the editor");
      await waitFor(async () => (await editorText(s)).length > 0, "the editor");
      assert.ok((await editorText(s)).startsWith('ýaz "Salam, " + giriz'), "the work as it was handed in");
      await shot(s, "class-work-dark-tk.png");

      // The table as a spreadsheet file, in the interface's language.
      await s.click('.activity-bar button[aria-label="Synp"]');
      const csv = join(w.files, "synp.csv");
      w.answerDialogs(csv);
      await s.clickElement(await s.byText(".class-actions button", "CSV hökmünde sakla"));
      await waitFor(() => existsSync(csv), "the CSV file");
      const lines = readFileSync(csv, "utf8").split("\r\n");
      assert.equal(lines[0], "\uFEFFOkuwçy,Bäşe çenli sana,Salam ber,surat.zh,taze.zh");
      assert.equal(lines[1], "Aýna,edildi,synanyşdy 1/3,tabşyrmady,tabşyrmady");

      // Both themes, both languages.
      await s.click('.top-bar button[aria-label="Tema"]');
      await shot(s, "class-light-tk.png");
      await s.click('.top-bar button[aria-label="Sazlamalar"]');
      await s.clickElement(await s.byText('.dialog.settings [role="radio"]', "English"));
      await s.press(Keys.escape);
      await waitFor(async () => (await s.script("return document.querySelector('.dialog.settings')")) === null, "the settings closed");
      await waitFor(async () => (await cells(s)).some((row) => row[0] === "Aýna" && row[2] === "tried 1/3"), "the table in English");
      assert.deepEqual(await unreadable(s), [
        "Güljan.nuvra-work: the file is torn (not whole JSON (at byte 191))",
        "sapak.nuvra-work: not a hand-in (not a hand-in file)",
      ]);
      await shot(s, "class-light-en.png");
      await s.click('.top-bar button[aria-label="Theme"]');
      await shot(s, "class-dark-en.png");
    });
  });

  // The window as the first left it: in English, the child's name kept.
  it("hands a lesson task in from the lessons view, with its place and its checks", { timeout: 180_000 }, async () => {
    const pack = join(w.files, "ilkinji-sapaklar.nuvra-lesson");
    copyFileSync(process.env.NUVRA_SAMPLE_LESSON, pack);
    const stick = join(w.files, "sapak-fleşka");
    mkdirSync(stick);
    await w.withWindow(async (s) => {
      await s.click('.activity[aria-label="Lessons"]');
      w.answerDialogs(pack);
      await s.click(".lesson-empty button");
      await waitFor(() => s.find(".lesson-head h2"), "the lesson");
      await s.clickElement(await s.byText(".task-actions button", "Start"));
      await waitFor(async () => (await activeTabName(s)) === "01-salam.zh", "the task's tab");
      await editorShows(s, "# Ilkinji programmaň");
      await s.press(Keys.control, "a");
      await typeInEditor(s, 'ýaz "Salam, dünýä!"');
      await s.press(Keys.f8);
      await waitFor(() => s.find(".cheer"), "the task done");
      await shot(s, "lessons-hand-in-dark-en.png");

      w.answerDialogs(stick);
      await s.clickElement(await s.byText(".task-actions button", "Hand in"));
      const name = await waitFor(() => s.script("return document.querySelector('#child-name')?.value"), "the question of the name");
      assert.equal(name, "Güljan");
      await s.press(Keys.enter);
      const file = join(stick, "Güljan.nuvra-work");
      await waitFor(() => existsSync(file), "the hand-in file");
      const work = JSON.parse(readFileSync(file, "utf8"));
      assert.equal(work.task.id, "01-salam");
      assert.equal(work.task.number, 1);
      assert.equal(work.lesson.title, "Nuvra bilen ilkinji sapaklar");
      assert.ok(work.checks.length > 0 && work.checks.every((check) => check.passed), "every check passed");

      await s.clickElement(await s.byText(".task-actions button", "Class"));
      await s.clickElement(await s.byText(".class-actions button", "Open a class folder"));
      await waitFor(async () => (await cells(s)).length === 1, "the class table");
      assert.deepEqual(await cells(s), [["Güljan", "done"]]);
    });
  });
});

