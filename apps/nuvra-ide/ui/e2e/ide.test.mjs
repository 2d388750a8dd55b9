// The real window, driven over WebDriver as a child would use it. Run with
//   ctest --test-dir build -R ui.e2e  (each file under its own X server: scripts/with-display)
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabModified, activeTabName, editorShows, editorText, notification, plain, shot, typeInEditor, EDITOR_PROBLEM } from "./window.mjs";

const w = new WindowWork("e2e");
const { files, env, work } = w;
const answerDialogs = (path) => w.answerDialogs(path);
const asked = () => w.asked();
let driver;

before(async () => {
  await w.start();
  driver = w.driver;
});
after(() => w.end());

describe("the window", () => {
  it("runs a program typed in a new tab, asks its question and draws", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openNewProgram(`goý at = giriz("Adyň? ")${Keys.enter}ýaz "Salam, " + at${Keys.enter}öňe 100`), async (s) => {
      assert.equal(await activeTabName(s), "taze.zh");
      await s.press(Keys.f5);
      const prompt = await waitFor(() => s.find("label.prompt"), "the question");
      assert.equal(await s.script("return document.querySelector('label.prompt').textContent"), "Adyň? ");
      void prompt;
      await s.type("#program-answer", `Aman${Keys.enter}`);
      // A drawing and no problems: the drawing is shown.
      const image = await waitFor(() => s.find('img[alt="Nuvra çyzgysy"]'), "the drawing");
      assert.match(await s.attribute(image, "src"), /^data:image\/svg\+xml;charset=utf-8,%3Csvg/);
      await s.click(".panel-tab:nth-child(1)");
      const output = await waitFor(() => s.find(".program-output"), "the output");
      assert.equal(await s.text(output), "Salam, Aman");
      assert.match(await s.text(await s.find(".run-end")), /Programma tamamlandy/);
      await shot(s, "run-dark-tk.png");
    });
  });

  it("indents blocks, keeps keywords typed in full and takes pasted text", { timeout: 120_000 }, async () => {
    const E = Keys.enter;
    await w.withWindow(w.openNewProgram(`gaýtala 2${E}öňe 10${E}gutardy${E}ýaz 1`), async (s) => {
      assert.deepEqual((await editorText(s)).split("\n"), ["gaýtala 2", "    öňe 10", "gutardy", "ýaz 1"]);

      // Text another program offers only as UTF8_STRING.
      const clip = spawn("xclip", ["-selection", "clipboard", "-t", "UTF8_STRING"], { stdio: ["pipe", "ignore", "ignore"] });
      clip.stdin.end(' # göçürilen ýazgy');
      await new Promise((r) => setTimeout(r, 300));
      await s.press(Keys.control, "v");
      await waitFor(async () => (await editorText(s)).endsWith("ýaz 1 # göçürilen ýazgy"), "the pasted text");
      clip.kill();
    });
  });

  it("opens, saves and saves as through the dialogs, and remembers the files", { timeout: 120_000 }, async () => {
    const first = join(files, "birinji.zh");
    writeFileSync(first, 'ýaz "bir"\n');
    await w.withWindow(async (s) => {
      answerDialogs(first);
      await s.press(Keys.control, "o");
      await waitFor(async () => (await activeTabName(s)) === "birinji.zh", "the opened file");
      await editorShows(s, 'ýaz "bir"');
      await s.press(Keys.control, Keys.end);
      await typeInEditor(s, 'ýaz "iki"');
      await waitFor(activeTabModified(s), "the tab marked modified");
      await s.press(Keys.control, "s");
      await waitFor(async () => readFileSync(first, "utf8") === 'ýaz "bir"\nýaz "iki"', "the bytes on disk");
      await waitFor(async () => (await notification(s)) === "Ýatda saklandy", "the saved notice");
      assert.equal(await activeTabModified(s)(), false);

      const second = join(files, "ikinji");
      answerDialogs(second);
      await s.press(Keys.control, Keys.shift, "s");
      await waitFor(async () => (await activeTabName(s)) === "ikinji.zh", "the tab under its new name");
      assert.equal(readFileSync(`${second}.zh`, "utf8"), 'ýaz "bir"\nýaz "iki"');
      const question = asked().at(-1);
      assert.deepEqual([question.kind, question.filter, question.suggested], ["save", "zh", "birinji.zh"]);
      const recent = JSON.parse(readFileSync(join(env.XDG_DATA_HOME, "org.nuvra.ide", "recent.json"), "utf8"));
      assert.deepEqual(recent, [`${second}.zh`, first]);
      await waitFor(async () => (await s.findAll(".recent-entry")).length === 2, "the recent list in the explorer");
    });
  });

  it("shows a problem while typing: a marker, the count and the Problems entry", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openNewProgram("ýaz 1 +"), async (s) => {
      await waitFor(() => s.find(EDITOR_PROBLEM), "the marker");
      await waitFor(async () => (await s.text(await s.find(".status-problems"))).trim() === "1", "the status count");
      await s.click(".panel-tab:nth-child(2)");
      const problem = await waitFor(() => s.find(".problem-location"), "the problem");
      assert.match(await s.text(problem), /^taze\.zh:1:\d+ · E\d{3}$/);
      await shot(s, "problem-dark-tk.png");
    });
  });

  it("asks before closing a modified tab or the window, and cancel keeps them", { timeout: 120_000 }, async () => {
    await w.withWindow(async (s) => {
      // The start tab holds an example, so it counts as modified.
      await s.click('.tab-close');
      const dialog = await waitFor(() => s.find('[role=alertdialog]'), "the question");
      assert.equal(await s.script("return document.activeElement.textContent"), "Yza");
      await s.clickElement(await s.byText("[role=alertdialog] button", "Yza"));
      assert.equal((await s.findAll("[role=tab]")).length >= 1, true);
      void dialog;

      // The window's close button: the page asks, cancel keeps the window.
      process.kill(w.pid(), "SIGUSR2");
      await waitFor(() => s.find('[role=alertdialog]'), "the question on closing the window");
      await s.press(Keys.escape);
      await waitFor(async () => (await s.findAll('[role=alertdialog]')).length === 0, "the question gone");
      assert.equal(await activeTabName(s), "inedordul.zh");
    });
  });

  it("keeps English and the light theme after a restart", { timeout: 120_000 }, async () => {
    await w.withWindow(async (s) => {
      await s.click('[aria-label="Sazlamalar"]');
      await s.clickElement(await s.byText("[role=radio]", "English"));
      await s.clickElement(await s.byText("[role=radio]", "Ýagty · Light"));
      await s.click(".dialog-footer .primary");
      await shot(s, "editor-light-en.png");
    });
    await w.withWindow(async (s) => {
      assert.equal(await s.script("return document.documentElement.lang"), "en");
      assert.equal(await s.script("return document.documentElement.dataset.theme"), "light");
      assert.equal(await s.text(await s.find(".run-button span")), "Run");
      await s.click('.activity[aria-label="Examples"]');
      await waitFor(() => s.find(".card-grid"), "the examples");
      await shot(s, "examples-light-en.png");
    });
  });

  it("cannot be driven in the program people run", { timeout: 120_000 }, async () => {
    await assert.rejects(driver.session(plain, ["--automation", work]));
    try {
      execFileSync("pkill", ["-f", `${plain} --automation ${work}`]);
    } catch {
      // it did not stay
    }
  });
});
