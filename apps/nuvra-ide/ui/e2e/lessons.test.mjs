// A lesson as a child works through it: the pack opened, a task started, a wrong program then a
// right one checked, a drawing task shown beside the drawing it wants, and the progress there
// again after a restart. Run under an X server like the other window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabName, editorShows, editorText, notification, shot, typeInEditor } from "./window.mjs";

const w = new WindowWork("lessons");
before(() => w.start());
after(() => w.end());

// The sample pack the build makes from examples/lesson, as a teacher would hand it out.
const pack = join(w.files, "ilkinji-sapaklar.nuvra-lesson");
copyFileSync(process.env.NUVRA_SAMPLE_LESSON, pack);

const checkText = (s) => s.script("return document.querySelector('.check-view')?.innerText ?? ''");
const taskLabel = (s, title) => s.script("return document.querySelector(`.task-item[aria-label^='${arguments[0]}']`)?.getAttribute('aria-label') ?? ''", title);
const lines = (text) => text.split("\n").join(Keys.enter);

async function program(s, text) {
  await s.press(Keys.control, "a");
  await typeInEditor(s, lines(text));
  await waitFor(async () => (await editorText(s)).includes(text.split("\n").at(-1)), "the typed program");
}

async function checkShows(s, text) {
  await s.press(Keys.f8);
  await waitFor(async () => (await checkText(s)).includes(text), `the check showing ${JSON.stringify(text)}`, 20_000);
}

// The whole check in sight, down to its drawing, for a picture of it.
const checkShot = async (s, name) => {
  await s.script("const view = document.querySelector('.check-view'); view.style.scrollBehavior = 'auto'; view.scrollTop = view.scrollHeight;");
  await shot(s, name);
};

async function settings(s, language, theme) {
  await s.click(".activity[aria-label=Sazlamalar], .activity[aria-label=Settings]");
  await s.clickElement(await s.byText("[role=radio]", language));
  await s.clickElement(await s.byText("[role=radio]", theme));
  await s.click(".dialog-footer .primary");
}

describe("a lesson", () => {
  it("is opened, its task started, a wrong then a right program checked, and a drawing compared", { timeout: 240_000 }, async () => {
    await w.withWindow(async (s) => {
      await s.click('.activity[aria-label="Sapaklar"]');
      await waitFor(() => s.find(".lesson-empty"), "the lessons view with nothing open");
      w.answerDialogs(pack);
      await s.click(".lesson-empty button");
      await waitFor(async () => (await s.text(await s.find(".lesson-head h2"))) === "Nuvra bilen ilkinji sapaklar", "the lesson's title");
      assert.deepEqual(w.asked().at(-1), { kind: "open", filter: "nuvra-lesson" });
      assert.equal((await s.findAll(".task-item")).length, 12);
      assert.match(await taskLabel(s, "Salam, dünýä!"), /Başlanmadyk$/);
      await shot(s, "lessons-view-dark-tk.png");

      await s.clickElement(await s.byText(".task-actions button", "Başla"));
      await waitFor(async () => (await activeTabName(s)) === "01-salam.zh", "the task's tab");
      await editorShows(s, "# Ilkinji programmaň");

      await program(s, 'ýaz "Salam dünýä!"');
      await checkShows(s, "Setir 1 tapawutlanýar:");
      assert.deepEqual(await s.script("return [...document.querySelectorAll('.difference-line mark')].map((m) => m.textContent)"), [",", ""]);
      assert.match(await checkText(s), /Käbir barlaglar geçmedi\./);
      assert.match(await taskLabel(s, "Salam, dünýä!"), /Synanyşyldy$/);
      await shot(s, "check-failed-output-dark-tk.png");

      await program(s, 'ýaz "Salam, dünýä!"');
      await checkShows(s, "Ähli barlaglar geçdi. Berekella!");
      await waitFor(() => s.find(".cheer"), "the small celebration");
      assert.match(await taskLabel(s, "Salam, dünýä!"), /Ýerine ýetirildi$/);
      // It does not get in the way: the keyboard is still in the program.
      assert.equal(await s.script("return document.activeElement?.matches('.cm-content') ?? false"), true);
      await shot(s, "check-passed-output-dark-tk.png");

      await s.clickElement(await s.byText(".task-item", "Gök inedördül"));
      await s.clickElement(await s.byText(".task-actions button", "Başla"));
      await waitFor(async () => (await activeTabName(s)) === "06-inedordul.zh", "the drawing task's tab");
      await program(s, 'reňk "gök"\nöňe 100\nsaga 90');
      await checkShows(s, "3 çyzyk ýetmeýär.");
      assert.equal(await s.script("return document.querySelectorAll('.two-drawings .wanted line').length"), 4);
      assert.equal(await s.script("return document.querySelectorAll('.two-drawings .drawn line').length"), 1);
      await checkShot(s, "check-failed-drawing-dark-tk.png");
      await program(s, 'reňk "gök"\ngaýtala 4\nöňe 100\nsaga 90\ngutardy\nýaz "Inedördül taýýar!"');
      await checkShows(s, "Ähli barlaglar geçdi. Berekella!");
      await shot(s, "check-passed-drawing-dark-tk.png");
    });
  });

  it("keeps the child's progress across a restart, in both languages and themes", { timeout: 240_000 }, async () => {
    const kept = join(w.dataFolder, "lessons");
    assert.equal(existsSync(kept) && readdirSync(kept).filter((name) => name.endsWith(".json")).length, 1);
    await w.withWindow(async (s) => {
      // The pack open last time opens again, with what was done.
      await waitFor(() => s.find(".lesson-head h2"), "the lesson open again");
      assert.match(await taskLabel(s, "Salam, dünýä!"), /Ýerine ýetirildi$/);
      assert.match(await taskLabel(s, "Gök inedördül"), /Ýerine ýetirildi$/);
      assert.match(await taskLabel(s, "Geliň, hasaplalyň"), /Başlanmadyk$/);
      await settings(s, "English", "Ýagty · Light");
      await waitFor(async () => (await s.text(await s.find(".lesson-head h2"))) === "First lessons with Nuvra", "the English title");
      assert.match(await taskLabel(s, "Salam, dünýä!"), /Done$/);

      // Start again brings back the program last checked.
      await s.clickElement(await s.byText(".task-item", "Salam, dünýä!"));
      await s.clickElement(await s.byText(".task-actions button", "Start"));
      await editorShows(s, 'ýaz "Salam, dünýä!"');
      await shot(s, "lessons-view-light-en.png");
      await program(s, 'ýaz "Salam, dünýä!"\nýaz 1');
      await checkShows(s, "Line 2 is different:");
      await shot(s, "check-failed-output-light-en.png");
      await program(s, 'ýaz "Salam, dünýä!"');
      await checkShows(s, "All checks passed. Well done!");
      await shot(s, "check-passed-output-light-en.png");
      await s.clickElement(await s.byText(".task-item", "Gök inedördül"));
      await s.clickElement(await s.byText(".task-actions button", "Start"));
      await editorShows(s, "gaýtala 4");
      await program(s, 'reňk "gök"\nöňe 100\nçepe 90\nöňe 100\nýaz "Inedördül taýýar!"');
      await checkShows(s, "This line goes the wrong way.");
      await checkShot(s, "check-failed-drawing-light-en.png");
      await program(s, 'reňk "gök"\ngaýtala 4\nöňe 100\nsaga 90\ngutardy\nýaz "Inedördül taýýar!"');
      await checkShows(s, "All checks passed. Well done!");
      await shot(s, "check-passed-drawing-light-en.png");
      await settings(s, "Türkmençe", "Garaňky · Dark");
    });
  });

  it("opens when its pack is dropped on the window, and a pack that cannot be used is told", { timeout: 120_000 }, async () => {
    const torn = join(w.files, "torn.nuvra-lesson");
    writeFileSync(torn, '{"format": 1, "title": {"tk": "Ýar');
    const other = join(w.files, "other.nuvra-lesson");
    writeFileSync(other, readFileSync(pack, "utf8").replace("Nuvra bilen ilkinji sapaklar", "Başga sapak"));
    await w.withWindow(async (s) => {
      await waitFor(() => s.find(".lesson-head h2"), "the lesson open again");
      // What the web view does with a file dropped on it: it would show it in place of the page.
      await s.call("POST", "/timeouts", { pageLoad: 2000 });
      const drop = (path) => s.call("POST", "/url", { url: `file://${path}` }).catch(() => "no page loaded");
      await drop(torn);
      await waitFor(async () => (await notification(s)).startsWith("Sapak faýly nädogry: "), "the pack's fault told");
      assert.equal(await s.text(await s.find(".lesson-head h2")), "Nuvra bilen ilkinji sapaklar"); // the lesson shown stays
      await drop(other);
      await waitFor(async () => (await s.text(await s.find(".lesson-head h2"))) === "Başga sapak", "the dropped lesson");
    });
  });
});
