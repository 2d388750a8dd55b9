// Nothing typed is lost: the program killed outright, the page's process killed, a file changed
// on disk meanwhile. Run under an X server like the other window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Driver, Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabModified, activeTabName, artefacts, editorShows, editorText, notification, shot, testable, typeInEditor, EDITOR } from "./window.mjs";

const w = new WindowWork("recovery");
const commandLog = join(w.work, "commands.jsonl");
w.env.NUVRA_TEST_COMMAND_LOG = commandLog; // what the page asked for, where no driver can look
before(() => w.start());
after(() => w.end());

// Each window keeps its work in a file of its own: recovery.json, recovery-2.json, ...
const recoveryFiles = () => (existsSync(w.dataFolder) ? readdirSync(w.dataFolder).filter((name) => /^recovery(-\d+)?\.json$/.test(name)).sort() : []);
const keptIn = (name) => JSON.parse(readFileSync(join(w.dataFolder, name), "utf8")).tabs.map((t) => t.text);
const kept = () => recoveryFiles().flatMap(keptIn);
const tabs = (s) =>
  s.script(
    "return [...document.querySelectorAll('.tab[role=tab]')].map((t) => [t.querySelector('.tab-name').textContent, t.classList.contains('modified')])",
  );
const ended = (pid) => waitFor(() => !existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, "utf8").split(" ")[2] === "Z", "the program to end");

async function typeInto(s, text) {
  await s.press(Keys.control, "a");
  await typeInEditor(s, text);
  await waitFor(async () => (await editorText(s)).includes(text), `the typed ${JSON.stringify(text)}`);
}

// The program killed outright: what is on disk is all that is left.
async function killProgram(pid = w.pid()) {
  process.kill(pid, "SIGKILL");
  await ended(pid);
}

// The answers of one window's process, from the program's log.
const answered = (pid) =>
  (existsSync(commandLog) ? readFileSync(commandLog, "utf8").trim().split("\n") : []).map((l) => JSON.parse(l)).filter((l) => l.pid === pid);
const restoredBy = (pid) => waitFor(() => answered(pid).find((l) => l.command === "restore_recovery")?.value, "the window's kept work");

// A first window, and `openSecond` to start another of the same user beside it (the same data
// folder, a driver of its own); both are ended after `use` whatever happens.
async function withTwoWindows(use) {
  const driver = await Driver.start(w.env);
  const opened = [];
  try {
    opened.push(await w.open());
    const openSecond = async () => {
      const s = await driver.session(testable, ["--automation", "--nuvra-test-dialogs", w.dialogs]);
      opened.push(s);
      await waitFor(() => s.find(EDITOR), "the second window's editor");
      return [s, w.pid()];
    };
    await use(opened[0], w.pid(), openSecond);
  } finally {
    for (const s of opened.reverse()) await s.close();
    driver.stop();
  }
}

async function typeInNewTab(s, text) {
  await s.press(Keys.control, "n");
  await waitFor(async () => (await activeTabName(s)) === "taze.zh", "a new tab");
  await typeInto(s, text);
}

// The window closed with its button; asked about unsaved work, the child lets it go.
async function closeLettingGo(s, pid) {
  process.kill(pid, "SIGUSR2");
  await waitFor(async () => {
    if (!existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, "utf8").split(" ")[2] === "Z") return true;
    for (const button of await s.findAll("[role=alertdialog] button")) {
      if ((await s.text(button)).trim() === "Üýtgeşmeleri taşla") await s.clickElement(button);
    }
    return false;
  }, "the window closed");
}

describe("unsaved work", () => {
  it("comes back after the program was killed, and is gone once saved or let go", { timeout: 180_000 }, async () => {
    const program = join(w.files, "san.zh");
    writeFileSync(program, "ýaz 1\n");
    await w.withWindow(w.open(program), async (s) => {
      await editorShows(s, "ýaz 1");
      await typeInto(s, "ýaz 2");
      await typeInNewTab(s, 'ýaz "täze"');
      await waitFor(() => kept().length === 2, "both tabs kept", 10_000);
      assert.deepEqual(kept().sort(), ["ýaz 2", 'ýaz "täze"'].sort());
      await killProgram();
    });

    await w.withWindow(w.reopen(program), async (s) => {
      await waitFor(async () => (await notification(s)).startsWith("Saklanmadyk 2 programma dikeldildi."), "the notification");
      assert.deepEqual(await tabs(s), [["san.zh", true], ["taze.zh", true]]);
      await shot(s, "restored-dark-tk.png");
      assert.equal(readFileSync(program, "utf8"), "ýaz 1\n");
      // Save the document, let the new tab go through the window's question.
      assert.equal(await activeTabName(s), "san.zh"); // the first one restored is in front
      await editorShows(s, "ýaz 2");
      await s.press(Keys.control, "s");
      await waitFor(async () => readFileSync(program, "utf8") === "ýaz 2" && !(await activeTabModified(s)()), "the saved document");
      const pid = w.pid();
      process.kill(pid, "SIGUSR2");
      await s.clickElement(await s.byText("[role=alertdialog] button", "Üýtgeşmeleri taşla"));
      await ended(pid);
    });
    assert.deepEqual(recoveryFiles(), []);

    await w.withWindow(w.reopen(program), async (s) => {
      await editorShows(s, "ýaz 2");
      assert.deepEqual(await tabs(s), [["san.zh", false]]);
      assert.equal(await notification(s), "");
    });
  });

  it("never goes over a file changed since: it comes back as a new tab", { timeout: 120_000 }, async () => {
    const program = join(w.files, "baska.zh");
    writeFileSync(program, "ýaz 1\n");
    await w.withWindow(w.open(program), async (s) => {
      await editorShows(s, "ýaz 1");
      await typeInto(s, "ýaz 5");
      await waitFor(() => kept().length === 1, "the tab kept", 10_000);
      await killProgram();
    });
    writeFileSync(program, "ýaz 9\n"); // another program changed the file meanwhile

    await w.withWindow(w.reopen(), async (s) => {
      await waitFor(async () => (await notification(s)).includes("täze tabda açyldy"), "the notification");
      await editorShows(s, "ýaz 5");
      assert.deepEqual(await tabs(s), [["baska.zh", true]]);
      // a new tab named after it, not the file's own
      assert.equal(await s.script("return document.querySelector('[role=tab][aria-selected=true]').title"), "baska.zh");
      assert.equal(readFileSync(program, "utf8"), "ýaz 9\n");
      await s.press(Keys.control, "s"); // a new tab: the save dialog, never the changed file
      await waitFor(() => w.asked().length > 0, "the save dialog");
      assert.equal(readFileSync(program, "utf8"), "ýaz 9\n");
    });
  });

  it("comes back when only the page's process is killed", { timeout: 120_000 }, async () => {
    // The driver loses this window with its page: it goes with the others at the end.
    await w.withWindow(async (s) => {
      await typeInNewTab(s, "ýaz 7");
      await waitFor(() => kept().length === 1, "the tab kept", 10_000);
      const ide = w.pid();
      const page = Number(execFileSync("pgrep", ["-P", String(ide), "WebKitWebProces"]).toString().trim().split("\n")[0]);
      const before = answered(ide).length;
      process.kill(page, "SIGKILL");
      // The driver's session ends with the page; the program's log shows the page coming back,
      // taking the tab back (from the strip the program kept for it, or the recovery file) and
      // keeping it again.
      const comesBack = (command) => command === "restore_session" || command === "restore_recovery";
      const after = await waitFor(() => {
        const since = answered(ide).slice(before).map((l) => l.command);
        return since.some(comesBack) && since.includes("save_recovery") && answered(ide).slice(before);
      }, "the page back with its tab", 30_000);
      const back = after.filter((l) => comesBack(l.command) && l.value).flatMap((l) => l.value.tabs.map((t) => [t.name, t.text ?? t.content]));
      assert.deepEqual(back.filter(([name]) => name === "taze.zh"), [["taze.zh", "ýaz 7"]]);
      assert.deepEqual(kept(), ["ýaz 7"]);
      assert.equal(existsSync(`/proc/${ide}`), true);

      // A second end within a minute: no loop of reloads, a plain message, and the window still
      // closes with its button.
      const second = Number(execFileSync("pgrep", ["-P", String(ide), "WebKitWebProces"]).toString().trim().split("\n")[0]);
      const beforeSecond = answered(ide).length;
      process.kill(second, "SIGKILL");
      await new Promise((resolve) => setTimeout(resolve, 3000));
      assert.deepEqual(answered(ide).slice(beforeSecond).map((l) => l.command).filter(comesBack), []);
      try {
        execFileSync("import", ["-window", "root", join(artefacts, "page-lost.png")]);
      } catch (error) {
        console.log(`# no screenshot of the message: ${error.message}`);
      }
      process.kill(ide, "SIGUSR2");
      await ended(ide);
      assert.deepEqual(kept(), ["ýaz 7"]);
    });
  });

  it("of one window is not taken by a second one, and survives it", { timeout: 180_000 }, async () => {
    let taken, shown;
    await withTwoWindows(async (a, first, openSecond) => {
      await typeInNewTab(a, 'ýaz "birinji"');
      await waitFor(() => kept().includes('ýaz "birinji"'), "the first window's tab kept", 10_000);
      const [b, secondPid] = await openSecond();
      taken = (await restoredBy(secondPid)).tabs.map((t) => t.text);
      shown = (await tabs(b)).filter(([name]) => name === "taze.zh"); // its own start tab only
      await closeLettingGo(b, secondPid);
      await killProgram(first); // a power cut
    });

    await w.withWindow(w.reopen(), async (s) => {
      const back = (await restoredBy(w.pid())).tabs.map((t) => t.text);
      // The second window neither showed nor took the first one's tab, and it is still there.
      assert.deepEqual({ taken, shown, back }, { taken: [], shown: [], back: ['ýaz "birinji"'] });
      await waitFor(async () => (await notification(s)).startsWith("Saklanmadyk 1 programma dikeldildi."), "the notification");
      assert.deepEqual(await tabs(s), [["taze.zh", true]]);
      await editorShows(s, 'ýaz "birinji"');
    });
  });

  it("of every window comes back after all of them were killed", { timeout: 180_000 }, async () => {
    await withTwoWindows(async (a, first, openSecond) => {
      const [b, secondPid] = await openSecond();
      await typeInNewTab(a, 'ýaz "A"');
      await waitFor(() => kept().includes('ýaz "A"'), "the first window's tab kept", 10_000);
      await typeInNewTab(b, 'ýaz "B"');
      await waitFor(() => kept().includes('ýaz "B"'), "the second window's tab kept", 10_000);
      for (const pid of [first, secondPid]) await killProgram(pid);
    });

    await w.withWindow(w.reopen(), async (s) => {
      assert.deepEqual((await restoredBy(w.pid())).tabs.map((t) => t.text).sort(), ['ýaz "A"', 'ýaz "B"']);
      await waitFor(async () => (await notification(s)).startsWith("Saklanmadyk 2 programma dikeldildi."), "the notification");
      assert.deepEqual(await tabs(s), [["taze.zh", true], ["taze.zh", true]]);
      // Both now in this window's own file; the other one's is gone once they are.
      await waitFor(() => recoveryFiles().length === 1 && kept().length === 2, "the tabs kept by this window alone", 10_000);
      assert.deepEqual(recoveryFiles(), ["recovery.json"]);
      assert.deepEqual(kept().sort(), ['ýaz "A"', 'ýaz "B"']);
    });
  });
});
