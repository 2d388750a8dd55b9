// One step back in the window: the run starts again and replays, unseen, up to the statement
// before the pause. Timed from the page's step_back to the pause it brings, for a pause 10,000
// statements (and ten times that) into the run, beside the time the run took to get there.
// Usage (under an X server): node bench/page_step_back.mjs TESTABLE_PROGRAM
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Driver, Keys, waitFor } from "../apps/nuvra-ide/ui/e2e/webdriver.mjs";
import { clickGutter, EDITOR } from "../apps/nuvra-ide/ui/e2e/window.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const work = mkdtempSync(join(tmpdir(), "nuvra-bench-"));
mkdirSync(join(work, "dialogs"));
const driver = await Driver.start({ ...process.env, XDG_DATA_HOME: join(work, "data") });

try {
  const s = await driver.session(process.argv[2], ["--automation", "--nuvra-test-dialogs", join(work, "dialogs")]);
  await waitFor(() => s.find(EDITOR), "the editor");
  await s.script(`
    window.__events = [];
    window.nuvra.listen('nuvra-trace', (e) => window.__events.push([performance.now(), e.run_id, e.paused, e.step]));`);
  for (const rounds of [10_000, 100_000]) {
    const name = `yza-${rounds}.zh`;
    const path = join(work, name);
    // Two statements before the loop, one a round and one after: the pause is statement rounds + 4.
    writeFileSync(path, `goý s = 0\ngaýtala ${rounds}\n  goý s = s + 1\ngutardy\nýaz s\nýaz s\n`);
    writeFileSync(join(work, "dialogs", "answer"), path);
    await s.press(Keys.control, "o");
    await waitFor(async () => (await s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name')?.textContent")) === name, name);
    await clickGutter(s, 6);
    await s.script("window.__events.length = 0; window.__started = performance.now();");
    await s.press(Keys.f5);
    await waitFor(() => s.script("return window.__events.some((e) => e[2])"), "the pause", 60_000);
    const [there, step] = await s.script("const e = window.__events.find((e) => e[2]); return [e[0] - window.__started, e[3]];");
    // Back and forth: each step back replays `step - 1` statements from the start.
    const backs = await s.script(`
      const runId = window.__events.find((e) => e[2])[1];
      const times = [];
      return (async () => {
        for (let i = 0; i < 10; i++) {
          const seen = window.__events.length;
          const start = performance.now();
          await window.nuvra.invoke("step_back", { runId });
          while (!window.__events.slice(seen).some((e) => e[2])) await new Promise((r) => setTimeout(r, 0));
          times.push(window.__events.slice(seen).find((e) => e[2])[0] - start);
          const forward = window.__events.length;
          await window.nuvra.invoke("step_program", { runId });
          while (!window.__events.slice(forward).some((e) => e[2])) await new Promise((r) => setTimeout(r, 0));
        }
        return times;
      })();`);
    await s.press(Keys.shift, Keys.f5);
    await waitFor(() => s.script("return document.querySelector('.run-button span')?.textContent === 'Işlet'"), "the stop");
    console.log(
      `step back from statement ${step}: ${median(backs).toFixed(1)} ms (median of ${backs.length}, max ${Math.max(...backs).toFixed(1)}); ` +
        `the run took ${there.toFixed(1)} ms from F5 to get there (through WebDriver)`,
    );
  }
  await s.close();
} finally {
  driver.stop();
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
