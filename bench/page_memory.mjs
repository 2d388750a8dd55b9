// The window's memory as a child uses it: the whole process tree's PSS 5 s after the editor is
// there, and again 5 s after opening the examples view and running a drawing example from it.
// Usage (under an X server): node bench/page_memory.mjs TESTABLE_PROGRAM
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Driver, Keys, waitFor } from "../apps/nuvra-ide/ui/e2e/webdriver.mjs";
import { EDITOR } from "../apps/nuvra-ide/ui/e2e/window.mjs";
import { treePss } from "./process_memory.mjs";

const work = mkdtempSync(join(tmpdir(), "nuvra-bench-"));
const dialogs = join(work, "dialogs");
mkdirSync(dialogs);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const driver = await Driver.start(4700 + (process.pid % 200), { ...process.env, XDG_DATA_HOME: join(work, "data") });
try {
  const s = await driver.session(process.argv[2], ["--automation", "--nuvra-test-dialogs", dialogs, "examples/salam.zh"]);
  await waitFor(() => s.find(EDITOR), "the editor");
  const window = Number(execFileSync("pgrep", ["-n", "-f", dialogs]).toString().trim());
  await sleep(5000);
  console.log(`tree PSS 5 s after the editor is there: ${treePss(window)}`);
  await s.click(".activity-bar button[title=Mysallar]");
  await s.click(".examples-view .card:has(.badge.blue) button");
  await waitFor(() => s.find(EDITOR), "the example in the editor");
  await s.press(Keys.f5);
  await waitFor(() => s.script("const i = document.querySelector('img[alt=\"Nuvra çyzgysy\"]'); return !!i && i.complete && i.naturalWidth > 0"), "the drawing", 60000);
  await sleep(5000);
  console.log(`tree PSS 5 s after the examples view and a drawing example: ${treePss(window)}`);
  await s.close();
} finally {
  driver.stop();
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
