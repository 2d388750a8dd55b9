// Typing in a 1 MiB program: the time from each key sent to the editor showing it, as the
// WebDriver client sees it (its own round trip included) and as the page sees it (the key's event
// to the frame after it painted); then 5,000 characters pasted from the system's clipboard, from
// the paste event to the frame after it painted. Usage (under an X server):
// node bench/page_typing.mjs TESTABLE_PROGRAM [BYTES]
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Driver, Keys, waitFor } from "../apps/nuvra-ide/ui/e2e/webdriver.mjs";
import { EDITOR, editorHasKeyboard } from "../apps/nuvra-ide/ui/e2e/window.mjs";

const work = mkdtempSync(join(tmpdir(), "nuvra-bench-"));
mkdirSync(join(work, "dialogs"));
const program = join(work, "big.zh");
let text = "";
const size = Number(process.argv[3] ?? 1_040_000); // bytes; a small file shows the round trip alone
for (let i = 0; Buffer.byteLength(text) < size; i += 100) {
  for (let j = i; j < i + 100; j++) text += `goý san${j} = ${j} * 2 + 1\n`;
}
writeFileSync(program, text);
writeFileSync(join(work, "dialogs", "answer"), program);
// Median and slowest of a list of milliseconds.
function spread(ms) {
  const sorted = [...ms].sort((a, b) => a - b);
  return `median ${sorted[sorted.length >> 1].toFixed(1)} ms, slowest ${sorted.at(-1).toFixed(1)} ms`;
}

const driver = await Driver.start({ ...process.env, XDG_DATA_HOME: join(work, "data") });
try {
  const s = await driver.session(process.argv[2], ["--automation", "--nuvra-test-dialogs", join(work, "dialogs")]);
  await waitFor(() => s.find(EDITOR), "the editor");
  await s.press(Keys.control, "o");
  await waitFor(async () => (await s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name')?.textContent")) === "big.zh", "the file", 60000);
  await waitFor(() => editorHasKeyboard(s), "the keyboard");
  // Each key and paste, from its event to the frame after it painted, as the page sees it.
  await s.script(`window.benchPainted = { keydown: [], paste: [] };
    for (const kind of ["keydown", "paste"]) document.addEventListener(kind, () => {
      const start = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.benchPainted[kind].push(performance.now() - start)));
    }, true);`);
  const times = [];
  for (const key of "ýaz 123456789 salam") {
    const start = performance.now();
    await s.type(EDITOR, key); // the keyboard is in the editor already
    times.push(performance.now() - start);
  }
  const painted = await waitFor(async () => {
    const got = await s.script("return window.benchPainted.keydown");
    return got.length === times.length && got;
  }, "every key painted");
  const size = `${(Buffer.byteLength(text) / 1048576).toFixed(2)} MiB`;
  console.log(`typing in a ${size} program, ${times.length} keys: ${spread(times)} through WebDriver (its round trip included); ${spread(painted)} key to painted in the page`);

  const pasted = "ýaz 1\n".repeat(834).slice(0, 5000);
  const clip = spawn("xclip", ["-selection", "clipboard", "-t", "UTF8_STRING"], { stdio: ["pipe", "ignore", "ignore"] });
  clip.stdin.end(pasted);
  await new Promise((resolve) => setTimeout(resolve, 300));
  // The cursor's line, from the status bar.
  const cursorLine = async () => Number(/(\d+),/.exec(await s.script("return document.querySelector('.status-bar').textContent"))[1]);
  const before = await cursorLine();
  await s.press(Keys.control, "v");
  await waitFor(async () => (await s.script("return window.benchPainted.paste.length")) === 1, "the paste painted");
  const lines = (await waitFor(async () => (await cursorLine()) !== before && (await cursorLine()), "the cursor after the paste")) - before;
  clip.kill();
  const [paste] = await s.script("return window.benchPainted.paste");
  console.log(`a paste of ${pasted.length.toLocaleString("en")} characters into the ${size} program: ${paste.toFixed(1)} ms to painted (the cursor ${lines} lines on)`);
  await s.close();
} finally {
  driver.stop();
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
