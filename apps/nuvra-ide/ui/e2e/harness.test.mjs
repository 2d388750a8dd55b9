// What every window test stands on: drivers that listen side by side whatever else listens, and
// windows and sessions a failing test leaves behind that do not outlive it or block the next one.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { Driver, waitFor } from "./webdriver.mjs";
import { WindowWork, testable } from "./window.mjs";

const w = new WindowWork("harness");
before(() => w.start());
after(() => w.end());

const alive = (pid) => existsSync(`/proc/${pid}`) && readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1][0] !== "Z";
const gone = (pid, what) => waitFor(() => !alive(pid), `${what} (${pid}) to end`);

// Listens on `port` until closed, if no one else does already.
const hold = (port) =>
  new Promise((resolve) => {
    const server = createServer();
    server.once("error", () => resolve(null));
    server.listen(port, "127.0.0.1", () => resolve(server));
  });

describe("the drivers", () => {
  it("start side by side on ports of their own, even where something listens on the ports asked for", { timeout: 120_000 }, async () => {
    const asked = [4400 + (process.pid % 500), 5000 + (process.pid % 500)];
    const held = await Promise.all(asked.map(hold));
    const started = await Promise.allSettled([...asked.map((port) => Driver.start(port, w.env)), ...Array.from({ length: 6 }, () => Driver.start(w.env))]);
    const drivers = started.filter((s) => s.status === "fulfilled").map((s) => s.value);
    try {
      assert.deepEqual(started.filter((s) => s.status === "rejected").map((s) => s.reason.message), []);
      assert.equal(new Set(drivers.map((d) => d.base)).size, 8);
      for (const driver of drivers) assert.equal((await driver.request("GET", "/status")).ready, true);
    } finally {
      for (const driver of drivers) driver.stop();
      for (const server of held) server?.close();
    }
  });

  it("give the next test its window when a failed one left its session open", { timeout: 120_000 }, async () => {
    await w.open(); // never closed, as by a test that failed before it could
    const first = w.pid();
    await w.withWindow(async (s) => {
      assert.notEqual(w.pid(), first);
      await gone(first, "the window left open");
    });
  });

  it("end with a test process that ends without closing them, and take their windows along", { timeout: 120_000 }, async () => {
    const dialogs = join(w.work, "abandoned");
    mkdirSync(dialogs);
    const script = join(w.work, "abandons.mjs");
    writeFileSync(
      script,
      `import { Driver } from ${JSON.stringify(new URL("./webdriver.mjs", import.meta.url).href)};
       const driver = await Driver.start(process.env);
       await driver.session(${JSON.stringify(testable)}, ["--automation", "--nuvra-test-dialogs", ${JSON.stringify(dialogs)}]);
       console.log(driver.process.pid);
       throw new Error("a test that fails with its window open");`,
    );
    const child = spawn(process.execPath, [script], { env: w.env, stdio: ["ignore", "pipe", "ignore"] });
    let out = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    const status = await new Promise((resolve) => child.once("exit", resolve));
    assert.equal(status, 1);
    const driver = Number(out.trim());
    assert.ok(driver > 0, `the driver's process number (printed: ${JSON.stringify(out)})`);
    await gone(driver, "the driver");
    const windows = () => {
      try {
        return execFileSync("pgrep", ["-f", dialogs]).toString().trim();
      } catch {
        return ""; // none
      }
    };
    await waitFor(() => windows() === "", "the window of the ended test to end");
  });
});
