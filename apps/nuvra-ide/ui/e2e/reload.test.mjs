// The window as it goes on after something went wrong under it: the page's process replaced, the
// keyboard's element gone, the data folder unwritable. Run under an X server like the other
// window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { Driver, Keys, Session, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabName, clickGutter, editorHasKeyboard, editorShows, editorText, notification, shot, typeProgram, typeInEditor, EDITOR } from "./window.mjs";

const w = new WindowWork("reload");
const commandLog = join(w.work, "commands.jsonl");
w.env.NUVRA_TEST_COMMAND_LOG = commandLog; // what the program answered, where no driver can look
before(() => w.start());
after(() => w.end());

const answers = (pid) =>
  (existsSync(commandLog) ? readFileSync(commandLog, "utf8").trim().split("\n") : []).map((l) => JSON.parse(l)).filter((l) => l.pid === pid);

// Each tab as the strip shows it: its name, whether it is marked modified, whether it is active.
const strip = (s) =>
  s.script(
    "return [...document.querySelectorAll('.tab[role=tab]')].map((t) => [t.querySelector('.tab-name').textContent, t.classList.contains('modified'), t.getAttribute('aria-selected') === 'true'])",
  );
// Every tab's text, read from the editor one tab after the other (the texts differ, so a change
// shows the next one is in); the active tab is shown again.
async function texts(s) {
  const tabs = await strip(s);
  const all = [];
  let shown = await editorText(s);
  for (let i = 0; i < tabs.length; i++) {
    await s.click(`.tab[role=tab]:nth-child(${i + 1})`);
    const previous = shown;
    shown = await waitFor(async () => (await strip(s))[i][2] && (await editorText(s)) !== previous && editorText(s), `the text of tab ${i + 1}`);
    all.push(shown);
  }
  await s.click(`.tab[role=tab]:nth-child(${tabs.findIndex(([, , active]) => active) + 1})`);
  return all;
}
const TEXTS_EN_OFF = "Your unsaved work is not being kept for recovery. Save your work.";
const stopPointCount = (s) => s.script("return document.querySelectorAll('.nuvra-stop-point').length");

const freePort = () =>
  new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

// The driver's session ends with the page's process. A second driver reaches the same window
// through the inspector address the first one gave the program.
async function attach(ide) {
  const address = readFileSync(`/proc/${ide}/environ`, "utf8")
    .split("\0")
    .find((v) => v.startsWith("WEBKIT_INSPECTOR_SERVER="))
    ?.split("=")[1];
  assert.ok(address, "the window has an inspector address");
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`, `--target=${address}`], { env: w.env, stdio: ["ignore", "ignore", "inherit"] });
  const driver = new Driver(`http://127.0.0.1:${port}`, child);
  try {
    await waitFor(async () => (await driver.request("GET", "/status")).ready, "the second driver");
    const { sessionId } = await driver.request("POST", "/session", { capabilities: { alwaysMatch: { browserName: "nuvra-ide" } } });
    return { driver, session: new Session(driver, sessionId) };
  } catch (error) {
    driver.stop();
    throw error;
  }
}

function killPage(ide) {
  const page = Number(execFileSync("pgrep", ["-P", String(ide), "WebKitWebProces"]).toString().trim().split("\n")[0]);
  process.kill(page, "SIGKILL");
}

describe("the page's process replaced", () => {
  it("brings back the same tabs in the same order, the same one active, and the documents still save", { timeout: 180_000 }, async () => {
    const kept = join(w.files, "kept.zh");
    const edited = join(w.files, "edited.zh");
    writeFileSync(kept, "ýaz 1\n");
    writeFileSync(edited, "ýaz 2\n");
    const s = await w.open();
    let second;
    try {
      await waitFor(async () => (await activeTabName(s)) === "inedordul.zh", "the start example, as it came");
      for (const [path, name] of [[kept, "kept.zh"], [edited, "edited.zh"]]) {
        w.answerDialogs(path);
        await s.press(Keys.control, "o");
        await waitFor(async () => (await activeTabName(s)) === name, `${name} open`);
      }
      await editorShows(s, "ýaz 2");
      await s.press(Keys.control, Keys.end);
      await typeInEditor(s, "ýaz 3");
      await waitFor(async () => (await editorText(s)).includes("ýaz 3"), "the edit");
      await clickGutter(s, 1);
      await waitFor(async () => (await stopPointCount(s)) === 1, "a stopping point");
      await s.click(".example-entry:nth-child(1)");
      await waitFor(async () => (await activeTabName(s)) === "salam.zh", "an example");
      await typeProgram(s, 'ýaz "täze"');
      await s.press(Keys.control, "n");
      await waitFor(async () => (await strip(s)).length === 6, "one more tab");
      await s.click(".tab[role=tab]:nth-child(2)");
      await editorShows(s, "ýaz 1");

      const before = await strip(s);
      assert.deepEqual(before.map(([name]) => name), ["inedordul.zh", "kept.zh", "edited.zh", "salam.zh", "taze.zh", "taze.zh"]);
      assert.deepEqual(before.map(([, modified]) => modified), [true, false, true, true, true, true]);
      const textsBefore = await texts(s);
      await editorShows(s, "ýaz 1");

      const ide = w.pid();
      const since = answers(ide).length;
      killPage(ide);
      const back = () => answers(ide).slice(since).some((l) => ["restore_session", "restore_recovery"].includes(l.command));
      await waitFor(back, "the page back", 30_000);
      ({ session: second } = await attach(ide));
      await waitFor(() => second.find(EDITOR), "the editor again");
      assert.deepEqual(await strip(second), before);
      assert.deepEqual(await texts(second), textsBefore);
      await shot(second, "reloaded-dark-tk.png");

      // The document of the edited tab is the one saved, and its tab is then unmodified.
      await second.click(".tab[role=tab]:nth-child(3)");
      await editorShows(second, "ýaz 3");
      assert.equal(await stopPointCount(second), 1);
      await second.press(Keys.control, "s");
      await waitFor(async () => readFileSync(edited, "utf8") === textsBefore[2] && !(await strip(second))[2][1], "the document saved");
      assert.equal(readFileSync(kept, "utf8"), "ýaz 1\n");
    } finally {
      await second?.close();
      second?.driver.stop();
      await s.close();
    }
  });
});

describe("the keyboard", () => {
  const ASKING = 'goý at = giriz("Adyň?")\nýaz at\nýaz "boldy"\n';

  it("goes back to the editor after a question of a stepping run is answered", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("sorag.zh", ASKING), async (s) => {
      // The answer sent with Enter in the field, and with the Send button.
      for (const send of [() => s.press(Keys.enter), () => s.click(".answer-form button[type=submit]")]) {
        await s.press(Keys.f10);
        await waitFor(async () => (await s.script("return document.querySelector('.run-button span')?.textContent")) === "Dowam et", "paused");
        await s.press(Keys.f10);
        await waitFor(() => s.script("return document.activeElement?.id === 'program-answer'"), "the question with the keyboard");
        await s.type("#program-answer", "Aý");
        await send();
        await waitFor(async () => (await s.findAll("#program-answer")).length === 0, "the question answered");
        await waitFor(() => editorHasKeyboard(s), "the keyboard in the editor");
        await s.press(Keys.shift, Keys.f5);
        await waitFor(() => s.script("return document.querySelector('.stop-button').disabled"), "the run stopped");
      }
    });
  });

  it("goes to the New button once the last tab is closed, by its button or through the question", { timeout: 120_000 }, async () => {
    const focusedNew = (s) => s.script("return document.activeElement === document.querySelector('.placeholder button.outline')");
    await w.withWindow(w.openProgram("yeke.zh", "ýaz 1\n"), async (s) => {
      await s.click(".tab-close"); // the start example, let go
      await s.clickElement(await s.byText("[role=alertdialog] button", "Üýtgeşmeleri taşla"));
      await waitFor(async () => (await s.findAll(".tab[role=tab]")).length === 1, "one tab left");
      await editorShows(s, "ýaz 1");
      await s.click(".tab-close"); // unmodified: it goes at once
      await waitFor(() => focusedNew(s), "the keyboard on New");
      await s.press(Keys.enter); // and the keyboard works: a new tab, with the keyboard in its editor
      await editorShows(s, "# Täze programma");
      await s.click(".tab-close"); // modified: the question first
      await s.clickElement(await s.byText("[role=alertdialog] button", "Üýtgeşmeleri taşla"));
      await waitFor(async () => (await s.findAll(".tab[role=tab]")).length === 0, "no tab left");
      await waitFor(() => focusedNew(s), "the keyboard on New after the question");
    });
  });
});

describe("a data folder that cannot be written", () => {
  it("shows a sign while unsaved work is not kept, tells once in the interface's language, and the sign goes once it is kept again", { timeout: 180_000 }, async () => {
    const s = await w.open();
    const folder = w.dataFolder;
    const away = `${folder}.away`;
    const sign = () => s.script("const e = document.querySelector('.status-autosave'); return e ? [e.getAttribute('aria-label'), e.title] : null");
    const language = async (name) => {
      await s.click(".preferences .icon-button:nth-child(2)");
      await s.clickElement(await s.byText("[role=radio]", name));
      await s.click(".dialog-footer .primary");
    };
    // The folder becomes a file: nothing can be written under it.
    const breakFolder = () => {
      renameSync(folder, away);
      writeFileSync(folder, "");
    };
    const mendFolder = () => {
      rmSync(folder);
      renameSync(away, folder);
    };
    try {
      const ide = w.pid();
      const failures = () => answers(ide).filter((l) => l.command === "save_recovery" && "error" in l).length;
      const lastKept = () => answers(ide).filter((l) => l.command === "save_recovery").at(-1);
      await typeProgram(s, "ýaz 1");
      await waitFor(() => lastKept() && !("error" in lastKept()), "the work kept", 10_000);
      assert.equal(await sign(), null);

      breakFolder();
      await typeInEditor(s, "2");
      await waitFor(() => failures() > 0, "a failed autosave", 10_000);
      const [label, tooltip] = await waitFor(sign, "the sign");
      assert.equal(label, "Saklanmadyk işiň ätiýaç nusgasy ýazylmaýar. Işiňi ýatda sakla.");
      assert.equal(tooltip, label);
      // the child's language first, the system's own words after it
      assert.match(await waitFor(() => notification(s), "the notification"), /^Saklanmadyk işiň ätiýaç nusgasyny ýazyp bolmady\. \S/);
      await shot(s, "autosave-failing-dark-tk.png");

      // Later failures keep the sign and say nothing more.
      await s.click(".notification button");
      const before = failures();
      await typeInEditor(s, "3");
      await waitFor(() => failures() > before, "another failed autosave", 10_000);
      assert.equal(await notification(s), "");
      assert.notEqual(await sign(), null);

      // Shown in the interface's language; gone, with nothing typed, once writing works again.
      await language("English");
      assert.deepEqual(await sign(), [TEXTS_EN_OFF, TEXTS_EN_OFF]);
      mendFolder();
      await waitFor(async () => (await sign()) === null, "the sign gone once the work is kept", 30_000);
      assert.equal(lastKept().error, undefined);

      // A new failure is told again, now in English.
      breakFolder();
      await typeInEditor(s, "4");
      await waitFor(sign, "the sign again");
      assert.match(await waitFor(() => notification(s), "the notification"), /^Your unsaved work could not be kept for recovery\. \S/);
      mendFolder();
      await typeInEditor(s, "5");
      await waitFor(async () => (await sign()) === null, "the sign gone", 10_000);
      await language("Türkmençe");
    } finally {
      if (existsSync(away)) mendFolder();
      await s.close();
    }
  });
});
