// A class folder of 40 hand-ins (a ten-task lesson, 20 runs of history each, about 50 KiB a file)
// opened in the class view: the time from the press to the table drawn with its 40 rows, as the
// WebDriver client sees it. Usage (under an X server): node bench/page_class.mjs TESTABLE_PROGRAM
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Driver, waitFor } from "../apps/nuvra-ide/ui/e2e/webdriver.mjs";
import { EDITOR } from "../apps/nuvra-ide/ui/e2e/window.mjs";

const work = mkdtempSync(join(tmpdir(), "nuvra-bench-class-"));
// Two such folders, opened in turn, so that each open waits for its own table.
const sticks = [join(work, "synp-a"), join(work, "synp-b")];
mkdirSync(join(work, "dialogs"));
let program = "";
for (let line = 0; program.length < 2000; line++) program += `goý san${line} = giriz("Ýaşyň näçe?")\n`;
const morning = Date.UTC(2026, 0, 2, 8);
for (const stick of sticks) mkdirSync(stick);
for (let child = 0; child < 40; child++) {
  const number = (child % 10) + 1;
  const file = {
    kind: "nuvra-work",
    format: 1,
    child: `Okuwçy ${child + 1}`,
    handedIn: morning + child,
    lesson: { id: "ilkinji", title: "Ilkinji sapak" },
    task: { id: `t${number}`, title: `Tabşyryk ${number}`, number },
    program: { name: "tabsyryk.zh", text: program },
    checks: [true, child % 3 !== 0, true, child % 2 === 0, true].map((passed) => ({ passed })),
    snapshots: Array.from({ length: 20 }, (_, run) => ({ at: morning - run * 60_000, text: program, ending: "output", code: "", line: 0, budget: "", checks: run % 2 === 0 })),
  };
  for (const stick of sticks) writeFileSync(join(stick, `Okuwçy ${child + 1}.nuvra-work`), JSON.stringify(file, null, 1));
}

const driver = await Driver.start({ ...process.env, XDG_DATA_HOME: join(work, "data") });
try {
  const s = await driver.session(process.argv[2], ["--automation", "--nuvra-test-dialogs", join(work, "dialogs")]);
  await waitFor(() => s.find(EDITOR), "the editor");
  await s.click('.activity-bar button[aria-label="Synp"]');
  const open = await s.byText(".class-actions button", "Synpyň bukjasyny aç");
  const shows = (stick) =>
    s.script(
      "return document.querySelector('.class-folder')?.textContent === arguments[0] && document.querySelectorAll('.class-table tbody tr').length",
      stick,
    );
  const times = [];
  for (let round = 0; round < 5; round++) {
    const stick = sticks[round % 2];
    writeFileSync(join(work, "dialogs", "answer"), stick);
    const start = performance.now();
    await s.clickElement(open);
    await waitFor(async () => (await shows(stick)) === 40, "the 40 rows", 30_000);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  console.log(`a class folder of 40 hand-ins opened: median ${times[2].toFixed(0)} ms, slowest ${times[4].toFixed(0)} ms (5 opens, press to table, WebDriver included)`);
  await s.close();
} finally {
  driver.stop();
  rmSync(work, { recursive: true, force: true });
}
