// The history view of a program run 200 times: from the press on its button to the timeline of
// 200 runs and the chosen one beside the text drawn, as the page sees it (goal: 100 ms).
// Usage (under an X server): node bench/page_history.mjs TESTABLE_PROGRAM
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Driver, Keys, waitFor } from "../apps/nuvra-ide/ui/e2e/webdriver.mjs";
import { EDITOR } from "../apps/nuvra-ide/ui/e2e/window.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const work = mkdtempSync(join(tmpdir(), "nuvra-bench-"));
mkdirSync(join(work, "dialogs"));
const driver = await Driver.start(4600 + (process.pid % 300), { ...process.env, XDG_DATA_HOME: join(work, "data") });

try {
  const s = await driver.session(process.argv[2], ["--automation", "--nuvra-test-dialogs", join(work, "dialogs")]);
  await waitFor(() => s.find(EDITOR), "the editor");
  const lines = Array.from({ length: 120 }, (_, i) => `ýaz "setir ${i}"`).join("\n");
  await s.press(Keys.control, "n");
  await waitFor(() => s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name')?.textContent === 'taze.zh'"), "a new tab");

  // 200 runs of the tab, each a little different, as its runs would leave them.
  await s.script(`
    const key = document.querySelector('[role=tab][aria-selected=true]').dataset.key;
    return (async () => {
      for (let i = 0; i < 200; i++) {
        const source = arguments[0] + "\\nýaz " + i + (i % 5 === 0 ? "\\nýaz b" : "") + "\\n";
        await window.nuvra.invoke("run_program", { source, runId: "bench-" + i, tab: key });
      }
    })();`, lines);

  const times = [];
  for (let round = 0; round < 7; round++) {
    const ms = await s.script(`
      return new Promise((resolve) => {
        const start = performance.now();
        document.querySelector('.activity[aria-label="Taryh"]').click();
        const drawn = () => {
          const items = document.querySelectorAll('.timeline-item').length;
          const text = document.querySelector('.compare-lines .line');
          if (items === 200 && text) requestAnimationFrame(() => resolve(performance.now() - start));
          else requestAnimationFrame(drawn);
        };
        drawn();
      });`);
    times.push(ms);
    await s.script("document.querySelector('.activity[aria-label=\"Taryh\"]').click()"); // back to the editor
    await waitFor(() => s.find(EDITOR), "the editor again");
  }
  console.log(`history view of 200 runs opened: median ${median(times).toFixed(1)} ms of ${times.length} (goal: 100 ms) [${times.map((t) => t.toFixed(0)).join(", ")}]`);
  await s.close();
} finally {
  driver.stop();
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
