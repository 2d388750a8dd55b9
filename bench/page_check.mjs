// How soon Check answers in the window: a task with five checks (each a run with its own
// answers and up to 5,000 lines of output), from the F8 key to the verdict on screen.
// Usage (under an X server): node bench/page_check.mjs TESTABLE_PROGRAM NUVRA_RUNNER [ROUNDS]
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Driver, Keys, waitFor } from "../apps/nuvra-ide/ui/e2e/webdriver.mjs";
import { EDITOR } from "../apps/nuvra-ide/ui/e2e/window.mjs";

const [testable, runner, rounds = "7"] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), "nuvra-bench-"));
const folder = join(work, "lesson");
mkdirSync(join(work, "dialogs"));
mkdirSync(folder);
const solution = `goý at = giriz("Adyň? ")
goý n = san(giriz("Näçe? "))
goý i = 1
gaýtala n
  ýaz at + " " + tekst(i) + ": " + tekst(i * i)
  goý i = i + 1
gutardy
`;
writeFileSync(join(folder, "lesson.txt"), "Bäş barlag\nBir ýumuş, bäş barlag.\n");
writeFileSync(join(folder, "01-sana.zh"), solution);
writeFileSync(join(folder, "01-sana.start.zh"), solution);
writeFileSync(
  join(folder, "01-sana.task"),
  ["Sana", "", "Adyňy we bir sany sora, şonça setir ýaz.", "---", "barla: çykyş", ...["Aýna | 1000", "Merdan | 2000", "Oguljan | 3000", "Döwlet | 4000", "Jeren | 5000"].map((a) => `giriz: ${a}`), "başlangyç: 01-sana.start.zh", ""].join("\n"),
);
const pack = join(work, "bench.nuvra-lesson");
execFileSync(runner, ["lesson", "make", folder, pack]);
writeFileSync(join(work, "dialogs", "answer"), pack);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const driver = await Driver.start({ ...process.env, XDG_DATA_HOME: join(work, "data") });
try {
  const s = await driver.session(testable, ["--automation", "--nuvra-test-dialogs", join(work, "dialogs")]);
  await waitFor(() => s.find(EDITOR), "the editor");
  await s.click('.activity[aria-label="Sapaklar"]');
  await s.click(".lesson-empty button");
  await waitFor(() => s.find(".task-actions .primary"), "the task");
  await s.click(".task-actions .primary");
  await waitFor(async () => (await s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name')?.textContent")) === "01-sana.zh", "the task's tab");
  await s.click(EDITOR);
  // Seen in the page: the key's arrival, and the first frame after the verdict came in.
  await s.script(`
    window.benchCheck = { key: 0, shown: 0 };
    window.addEventListener("keydown", (e) => { if (e.key === "F8") window.benchCheck = { key: performance.now(), shown: 0 }; }, true);
    new MutationObserver((changes) => {
      const verdict = changes.some((c) => [...c.addedNodes].some((n) => n instanceof Element && (n.matches(".run-end") || n.querySelector(".run-end"))));
      if (verdict && window.benchCheck.key && !window.benchCheck.shown) requestAnimationFrame(() => (window.benchCheck.shown = performance.now()));
    }).observe(document.body, { childList: true, subtree: true });`);
  const times = [];
  for (let round = 0; round < Number(rounds); round++) {
    await s.press(Keys.f8);
    const [key, shown] = await waitFor(async () => {
      const seen = await s.script("return window.benchCheck.shown ? [window.benchCheck.key, window.benchCheck.shown] : null");
      return seen && seen[0] ? seen : null;
    }, "the verdict", 30_000);
    times.push(Math.round(shown - key));
    const shownChecks = await s.script("return [document.querySelectorAll('.check-item').length, document.querySelectorAll('.check-item.passed').length]");
    console.log(`round ${round + 1}: F8 to the verdict of ${shownChecks[0]} checks (${shownChecks[1]} passed) on screen: ${times.at(-1)} ms`);
    await s.script("window.benchCheck = { key: 0, shown: 0 }");
  }
  console.log(`check with five checks, F8 to verdict: median ${median(times)} ms, worst ${Math.max(...times)} ms (of ${times.length})`);
  await s.close();
} finally {
  driver.stop();
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
