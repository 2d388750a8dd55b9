// Nothing typed is lost: the program killed outright, the page's process killed, a file changed
// on disk meanwhile. Run under an X server like the other window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabModified, activeTabName, artefacts, editorShows, editorText, notification, shot } from "./window.mjs";

const w = new WindowWork("recovery");
const commandLog = join(w.work, "commands.jsonl");
w.env.NUVRA_TEST_COMMAND_LOG = commandLog; // what the page asked for, where no driver can look
before(() => w.start());
after(() => w.end());

const recoveryFile = () => join(w.dataFolder, "recovery.json");
const kept = () => (existsSync(recoveryFile()) ? JSON.parse(readFileSync(recoveryFile(), "utf8")).tabs.map((t) => t.text) : []);
const tabs = (s) =>
  s.script(
    "return [...document.querySelectorAll('.tab[role=tab]')].map((t) => [t.querySelector('.tab-name').textContent, t.querySelector('.tab-close').classList.contains('modified')])",
  );
const ended = (pid) => waitFor(() => !existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, "utf8").split(" ")[2] === "Z", "the program to end");

async function typeInto(s, text) {
  await s.press(Keys.control, "a");
  await s.type(".monaco-editor textarea", text);
  await waitFor(async () => (await editorText(s)).includes(text), `the typed ${JSON.stringify(text)}`);
}

// The program killed outright: what is on disk is all that is left.
async function killProgram() {
  const pid = w.pid();
  process.kill(pid, "SIGKILL");
  await ended(pid);
}

describe("unsaved work", () => {
  it("comes back after the program was killed, and is gone once saved or let go", { timeout: 180_000 }, async () => {
    const program = join(w.files, "san.zh");
    writeFileSync(program, "ýaz 1\n");
    let s = await w.open(program);
    try {
      await editorShows(s, "ýaz 1");
      await typeInto(s, "ýaz 2");
      await s.press(Keys.control, "n");
      await waitFor(async () => (await activeTabName(s)) === "taze.zh", "a new tab");
      await typeInto(s, 'ýaz "täze"');
      await waitFor(() => kept().length === 2, "both tabs kept", 10_000);
      assert.deepEqual(kept().sort(), ["ýaz 2", 'ýaz "täze"'].sort());
      await killProgram();
    } finally {
      await s.close();
    }

    s = await w.reopen(program);
    try {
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
    } finally {
      await s.close();
    }
    assert.equal(existsSync(recoveryFile()), false);

    s = await w.reopen(program);
    try {
      await editorShows(s, "ýaz 2");
      assert.deepEqual(await tabs(s), [["san.zh", false]]);
      assert.equal(await notification(s), "");
    } finally {
      await s.close();
    }
  });

  it("never goes over a file changed since: it comes back as a new tab", { timeout: 120_000 }, async () => {
    const program = join(w.files, "baska.zh");
    writeFileSync(program, "ýaz 1\n");
    let s = await w.open(program);
    try {
      await editorShows(s, "ýaz 1");
      await typeInto(s, "ýaz 5");
      await waitFor(() => kept().length === 1, "the tab kept", 10_000);
      await killProgram();
    } finally {
      await s.close();
    }
    writeFileSync(program, "ýaz 9\n"); // another program changed the file meanwhile

    s = await w.reopen();
    try {
      await waitFor(async () => (await notification(s)).includes("täze tabda açyldy"), "the notification");
      await editorShows(s, "ýaz 5");
      assert.deepEqual(await tabs(s), [["baska.zh", true]]);
      // a new tab named after it, not the file's own
      assert.equal(await s.script("return document.querySelector('[role=tab][aria-selected=true]').title"), "baska.zh");
      assert.equal(readFileSync(program, "utf8"), "ýaz 9\n");
      await s.press(Keys.control, "s"); // a new tab: the save dialog, never the changed file
      await waitFor(() => w.asked().length > 0, "the save dialog");
      assert.equal(readFileSync(program, "utf8"), "ýaz 9\n");
    } finally {
      await s.close();
    }
  });

  it("comes back when only the page's process is killed", { timeout: 120_000 }, async () => {
    const s = await w.open();
    try {
      await s.press(Keys.control, "n");
      await waitFor(async () => (await activeTabName(s)) === "taze.zh", "a new tab");
      await typeInto(s, "ýaz 7");
      await waitFor(() => kept().length === 1, "the tab kept", 10_000);
      const ide = w.pid();
      const page = Number(execFileSync("pgrep", ["-P", String(ide), "WebKitWebProces"]).toString().trim().split("\n")[0]);
      const answered = () =>
        (existsSync(commandLog) ? readFileSync(commandLog, "utf8").trim().split("\n") : []).map((l) => JSON.parse(l)).filter((l) => l.pid === ide);
      const before = answered().length;
      process.kill(page, "SIGKILL");
      // The driver's session ends with the page; the program's log shows the page coming back,
      // taking the tab back and keeping it again.
      const after = await waitFor(() => {
        const since = answered().slice(before).map((l) => l.command);
        return since.includes("restore_recovery") && since.includes("save_recovery") && answered().slice(before);
      }, "the page back with its tab", 30_000);
      const restored = after.find((l) => l.command === "restore_recovery").value;
      assert.deepEqual(restored.tabs.map((t) => [t.name, t.text]), [["taze.zh", "ýaz 7"]]);
      assert.deepEqual(kept(), ["ýaz 7"]);
      assert.equal(existsSync(`/proc/${ide}`), true);

      // A second end within a minute: no loop of reloads, a plain message, and the window still
      // closes with its button.
      const second = Number(execFileSync("pgrep", ["-P", String(ide), "WebKitWebProces"]).toString().trim().split("\n")[0]);
      const beforeSecond = answered().length;
      process.kill(second, "SIGKILL");
      await new Promise((resolve) => setTimeout(resolve, 3000));
      assert.deepEqual(answered().slice(beforeSecond).map((l) => l.command).filter((c) => c === "restore_recovery"), []);
      try {
        execFileSync("import", ["-window", "root", join(artefacts, "page-lost.png")]);
      } catch (error) {
        console.log(`# no screenshot of the message: ${error.message}`);
      }
      process.kill(ide, "SIGUSR2");
      await ended(ide);
      assert.deepEqual(kept(), ["ýaz 7"]);
    } finally {
      await s.close(); // the driver lost this window with its page: it goes with the others at the end
    }
  });
});
