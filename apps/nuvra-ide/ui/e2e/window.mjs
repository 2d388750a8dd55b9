// What the window tests share: a scratch folder with scripted dialogs, the driver, the test
// build started as a person would start it, and the ways to read what the window shows.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Driver, Keys, waitFor } from "./webdriver.mjs";

export const testable = process.env.NUVRA_IDE_TESTABLE;
export const plain = process.env.NUVRA_IDE;
export const artefacts = process.env.NUVRA_ARTEFACTS ?? join(tmpdir(), "nuvra-artefacts");
mkdirSync(artefacts, { recursive: true });

// One scratch folder per test file, removed with every window still open in it.
export class WindowWork {
  constructor(name) {
    this.work = mkdtempSync(join(tmpdir(), `nuvra-${name}-`));
    this.dialogs = join(this.work, "dialogs");
    this.files = join(this.work, "files");
    mkdirSync(this.dialogs);
    mkdirSync(this.files);
    this.env = { ...process.env, XDG_DATA_HOME: join(this.work, "data") };
  }

  async start() {
    this.driver = await Driver.start(this.env);
  }

  // The program's data folder, where it keeps the recent list and unsaved work.
  get dataFolder() {
    return join(this.env.XDG_DATA_HOME, "org.nuvra.ide");
  }

  // A window as a child finds it after closing the last one: unsaved work a test left behind
  // (a session ends without the window's question) does not come back.
  async open(...args) {
    for (const name of existsSync(this.dataFolder) ? readdirSync(this.dataFolder) : []) {
      if (/^recovery(-\d+)?\.json$/.test(name)) rmSync(join(this.dataFolder, name), { force: true });
    }
    return this.reopen(...args);
  }

  // A window started again after the last one was lost, with whatever it kept.
  async reopen(...args) {
    const session = await this.driver.session(testable, ["--automation", "--nuvra-test-dialogs", this.dialogs, ...args]);
    return ending(session, () => waitFor(() => session.find(EDITOR), "the editor"));
  }

  // A window with `source` opened from a file, as a child opens one.
  async openProgram(name, source) {
    const path = join(this.files, name);
    writeFileSync(path, source);
    const s = await this.open();
    return ending(s, async () => {
      this.answerDialogs(path);
      await s.press(Keys.control, "o");
      await waitFor(async () => (await activeTabName(s)) === name, `${name} open`);
      await editorShows(s, source.split("\n")[0]);
    });
  }

  // A window with `text` typed into a new tab, as a child starts a program.
  async openNewProgram(text, ...args) {
    const s = await this.open(...args);
    return ending(s, () => typeProgram(s, text));
  }

  // `use` given the window `opening` brings (a plain new one if none), which is ended after it
  // whatever happens: a failing test leaves no session behind.
  async withWindow(...opening) {
    const use = opening.pop();
    const s = await (opening[0] ?? this.open());
    try {
      return await use(s);
    } finally {
      await s.close();
    }
  }

  // The newest window of this folder, as the system sees it.
  pid() {
    return Number(execFileSync("pgrep", ["-n", "-f", this.dialogs]).toString().trim());
  }

  answerDialogs(path) {
    writeFileSync(join(this.dialogs, "answer"), path);
  }

  asked() {
    const log = join(this.dialogs, "asked.jsonl");
    return existsSync(log) ? readFileSync(log, "utf8").trim().split("\n").map((l) => JSON.parse(l)) : [];
  }

  end() {
    this.driver?.stop();
    try {
      execFileSync("pkill", ["-f", this.dialogs]); // windows of a failed test must not outlive it
    } catch {
      // none left
    }
    // The engine's processes of a window just killed may still be writing their last files.
    rmSync(this.work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

// `session` once `steps` are done, or ended if they fail: the test never got it to close.
export async function ending(session, steps) {
  try {
    await steps();
    return session;
  } catch (error) {
    await session.close();
    throw error;
  }
}

// The editor as a person meets it: the text box screen readers know by its role, the lines it
// draws in it, and the line numbers beside them. Every flow reads and types through these.
export const EDITOR = ".cm-content[role=textbox]";
export const EDITOR_LINE = `${EDITOR} .cm-line`;
export const EDITOR_PROBLEM = ".cm-lintRange-error, .cm-lintPoint-error";
export const QUICK_FIX = ".cm-nuvra-fixes [role=menuitem]";
// The line numbers as shown (the gutter keeps a hidden one to measure its width).
export const LINE_NUMBERS = '.cm-lineNumbers .cm-gutterElement:not([style*="visibility: hidden"])';

export const editorText = (s) =>
  s.script("return [...document.querySelectorAll(arguments[0])].map((l) => l.textContent).join('\\n')", EDITOR_LINE);
// Typed where the editor's cursor is: the keyboard goes to the editor first, as a click on its
// tab would leave it, without moving the cursor.
export async function typeInEditor(s, text) {
  await waitFor(() => s.find(EDITOR), "the editor");
  await s.script("const box = document.querySelector(arguments[0]); if (document.activeElement !== box) box.focus();", EDITOR);
  await s.type(EDITOR, text);
}
// The name screen readers give the editor.
export const editorLabel = (s) => s.script("return document.querySelector(arguments[0])?.getAttribute('aria-label') ?? null", EDITOR);
// The number of the line beside which the first element matching `selector` is drawn (0 for
// none), read from the line numbers as shown.
export const lineNumberOf = (s, selector) =>
  s.script(
    `const mark = document.querySelector(arguments[0]);
     if (!mark) return 0;
     const box = mark.getBoundingClientRect();
     const middle = box.top + box.height / 2;
     const row = [...document.querySelectorAll(arguments[1])].find((r) => {
       const b = r.getBoundingClientRect();
       return b.top <= middle && middle < b.bottom;
     });
     return Number(row?.textContent ?? -1);`,
    selector,
    LINE_NUMBERS,
  );
export const activeTabName = (s) =>
  s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name')?.textContent");
export const editorHasKeyboard = (s) =>
  s.script("return document.activeElement?.matches(arguments[0]) ?? false", EDITOR);
// The editor shows `text` and has the keyboard: typing now goes into the program.
export const editorShows = (s, text) =>
  waitFor(
    async () => (await editorText(s)).includes(text) && (await editorHasKeyboard(s)),
    `the editor showing ${JSON.stringify(text)} with the keyboard`,
  );
// A program typed into a new tab, which becomes the active one.
export async function typeProgram(s, text) {
  await s.press(Keys.control, "n");
  await editorShows(s, "# Täze programma");
  await s.press(Keys.control, "a");
  await typeInEditor(s, text);
  await waitFor(async () => (await editorText(s)).includes(text.split(Keys.enter).at(-1)), "the typed program");
}

export const activeTabModified = (s) => () =>
  s.script("return document.querySelector('[role=tab][aria-selected=true]').classList.contains('modified')");
export const notification = (s) => s.script("return document.querySelector('.notification-text')?.textContent ?? ''");

// Screenshots are kept for people to look at; a busy machine that cannot take one in time does
// not fail the behaviour under test.
export async function shot(s, name) {
  try {
    writeFileSync(join(artefacts, name), await s.screenshot());
  } catch (error) {
    console.log(`# no screenshot ${name}: ${error.message}`);
  }
}

// A click in the gutter beside `line`, where a stopping point is set or taken away.
export async function clickGutter(s, line) {
  const [x, y] = await s.script(
    `const row = [...document.querySelectorAll(arguments[1])].find((r) => r.textContent === String(arguments[0]));
     const stops = document.querySelector('.cm-nuvra-stops').getBoundingClientRect();
     const box = row.getBoundingClientRect();
     return [stops.left + stops.width / 2, box.top + box.height / 2];`,
    line,
    LINE_NUMBERS,
  );
  await s.clickAt(x, y);
}

// The slider set to `step` (0 slowest, 4 full speed) with the keyboard.
export async function setSpeed(s, step) {
  await s.click(".speed input");
  await s.press(Keys.home);
  for (let i = 0; i < step; i++) await s.press(Keys.right);
  await waitFor(async () => Number(await s.script("return document.querySelector('.speed input').value")) === step, `speed ${step}`);
}
