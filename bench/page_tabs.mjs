// Memory that comes back: TABS new tabs each opened, typed in and closed without saving, one
// after another, and the web process's memory of its own (its anonymous resident pages: the
// engine's heaps and the page's objects, apart from the shared libraries, whose share moves with
// whatever else runs) every 50 tabs, then once more after 10 s of rest. It begins after one tab
// opened and closed, when the editor's typing, lists and questions are all loaded. A closed tab's
// editor state, undo history and listeners go with it, so the curve ends where it began.
// Usage (under an X server): node bench/page_tabs.mjs TESTABLE_PROGRAM [TABS]
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Driver, Keys, waitFor } from "../apps/nuvra-ide/ui/e2e/webdriver.mjs";
import { EDITOR, editorShows } from "../apps/nuvra-ide/ui/e2e/window.mjs";
import { anonymousKiB, mib, webProcess } from "./process_memory.mjs";

const tabs = Number(process.argv[3] ?? 800);
const work = mkdtempSync(join(tmpdir(), "nuvra-bench-"));
const dialogs = join(work, "dialogs");
mkdirSync(dialogs);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const driver = await Driver.start({ ...process.env, XDG_DATA_HOME: join(work, "data") });
try {
  const s = await driver.session(process.argv[2], ["--automation", "--nuvra-test-dialogs", dialogs, "examples/salam.zh"]);
  await waitFor(() => s.find(EDITOR), "the editor");
  const web = webProcess(Number(execFileSync("pgrep", ["-n", "-f", dialogs]).toString().trim()));
  const oneTab = async (tab) => {
    await s.press(Keys.control, "n");
    await editorShows(s, "# Täze programma");
    await s.type(EDITOR, `ýaz ${tab}${Keys.enter}gaýtala 3${Keys.enter}`);
    await s.click("[role=tab][aria-selected=true] .tab-close");
    await s.clickElement(await s.byText("[role=alertdialog] button", "Üýtgeşmeleri taşla"));
    await waitFor(async () => (await s.findAll(".tab[role=tab]")).length === 1, "the tab closed");
  };
  await oneTab(0);
  await sleep(5000);
  const start = anonymousKiB(web);
  const curve = [`0: ${mib(start)}`];
  const started = performance.now();
  for (let tab = 1; tab <= tabs; tab++) {
    await oneTab(tab);
    if (tab % 50 === 0) curve.push(`${tab}: ${mib(anonymousKiB(web))}`);
  }
  const seconds = (performance.now() - started) / 1000;
  await sleep(10_000);
  const end = anonymousKiB(web);
  curve.push(`rested: ${mib(end)}`);
  console.log(`the web process's own memory over ${tabs} tabs opened, typed in and closed (tabs so far: MiB):`);
  console.log(`  ${curve.join(", ")}`);
  console.log(`ends ${((end - start) / 1024).toFixed(1)} MiB from where it began (${seconds.toFixed(0)} s for the tabs)`);
  await s.close();
} finally {
  driver.stop();
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
