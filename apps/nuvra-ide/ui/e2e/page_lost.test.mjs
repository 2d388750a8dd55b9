// The page's process killed while a program waits for the child, paused at a step or at a
// question: the page comes back and Run works at once. Run under an X server like the other
// window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:net";
import { Driver, Keys, Session, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabName, editorText, notification, shot, EDITOR } from "./window.mjs";

const w = new WindowWork("page-lost");
before(() => w.start());
after(() => w.end());

const COUNTING = "goý s = 0\ngaýtala 3\n    goý s = s + 1\ngutardy\nýaz s\n";
const ASKING = 'goý at = giriz("Adyň? ")\nýaz "Salam, " + at\n';

const freePort = () =>
  new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

// The driver's session ends with the page's process. A driver of its own reaches the window that
// lives on, at the automation address its first driver gave it, and takes the page that came back.
async function reach(ide) {
  const target = readFileSync(`/proc/${ide}/environ`, "utf8")
    .split("\0")
    .find((v) => v.startsWith("WEBKIT_INSPECTOR_SERVER="))
    .split("=")[1];
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const child = spawn("WebKitWebDriver", [`--port=${port}`, `--target=${target}`], { env: w.env, stdio: ["ignore", "ignore", "inherit"] });
    const driver = new Driver(`http://127.0.0.1:${port}`, child);
    try {
      await waitFor(async () => {
        if (child.exitCode !== null || child.signalCode !== null) throw new Error(`the driver on port ${port} ended`);
        return (await driver.request("GET", "/status")).ready;
      }, "the second driver", 30_000);
      const value = await driver.request("POST", "/session", { capabilities: { alwaysMatch: { browserName: "nuvra-ide" } } });
      return { driver, session: new Session(driver, value.sessionId) };
    } catch (error) {
      driver.stop();
      if (attempt === 5) throw error;
    }
  }
}

// Kills the window's page process; `use` is given the page that came back, with the tab `name` in
// front, and its driver is ended after it whatever happens.
async function withPageBack(name, source, use) {
  const ide = w.pid();
  const page = Number(execFileSync("pgrep", ["-P", String(ide), "WebKitWebProces"]).toString().trim().split("\n")[0]);
  process.kill(page, "SIGKILL");
  const { driver, session: s } = await reach(ide);
  try {
    await waitFor(() => s.find(EDITOR), "the page back", 30_000);
    await waitFor(async () => (await activeTabName(s)) === name && (await editorText(s)).startsWith(source.split("\n")[0]), `${name} back`);
    await use(s);
  } finally {
    await s.close();
    driver.stop();
  }
}

const runEnd = (s) => waitFor(async () => (await s.findAll(".run-end")).length === 1 && s.text(await s.find(".run-end")), "the run's end", 30_000);
const output = async (s) => s.text(await s.find(".program-output"));
const paused = (s) => s.script("return document.querySelector('.run-button span')?.textContent === 'Dowam et'");

describe("a page whose process was killed during a run", () => {
  it("comes back with Run working at once, after a run paused at a step", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("sanamak.zh", COUNTING), async (first) => {
      await first.press(Keys.f10);
      await waitFor(() => paused(first), "paused before the first statement");
      await first.press(Keys.f10);
      await waitFor(() => first.script("return document.querySelector('.run-button span')?.textContent === 'Dowam et' && !!document.querySelector('.nuvra-step-line')"), "paused at the second step");
      await withPageBack("sanamak.zh", COUNTING, async (s) => {
        await s.press(Keys.f5);
        assert.match(await runEnd(s), /Programma tamamlandy/);
        assert.equal(await output(s), "3");
        assert.equal(await notification(s), "");
        await s.press(Keys.f10); // a watched run too, from its first statement
        await waitFor(() => paused(s), "paused before the first statement again");
        await shot(s, "page-lost-paused-again.png");
      });
    });
  });

  it("comes back with Run working at once, after a run that waited at a question", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("sorag.zh", ASKING), async (first) => {
      await first.press(Keys.f5);
      await waitFor(() => first.find("label.prompt"), "the question");
      await withPageBack("sorag.zh", ASKING, async (s) => {
        assert.equal((await s.findAll("label.prompt")).length, 0); // the old question is gone with its run
        await s.press(Keys.f5);
        await waitFor(async () => (await s.script("return document.querySelector('label.prompt')?.textContent")) === "Adyň? ", "the new run's question");
        await s.type("#program-answer", `Aman${Keys.enter}`);
        assert.match(await runEnd(s), /Programma tamamlandy/);
        assert.equal(await output(s), "Salam, Aman");
        assert.equal(await notification(s), "");
      });
    });
  });
});
