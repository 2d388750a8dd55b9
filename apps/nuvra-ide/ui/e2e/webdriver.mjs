// A small W3C WebDriver client: enough to drive the window as a person would.
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:net";

export const Keys = {
  enter: "\uE007", escape: "\uE00C", control: "\uE009", shift: "\uE008", f5: "\uE035", backspace: "\uE003",
  end: "\uE010", tab: "\uE004", down: "\uE015", up: "\uE013", left: "\uE012", right: "\uE014", home: "\uE011", f10: "\uE03A",
  f6: "\uE036", f8: "\uE038", f9: "\uE039",
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(check, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(100);
  }
}

// A port no one listens on now, as the system hands it out.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Every process started under `pid`, children before their parents' parents.
function descendants(pid) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(name)]);
    } catch {
      // ended meanwhile
    }
  }
  const found = [];
  const visit = (p) => {
    for (const child of children.get(p) ?? []) {
      visit(child);
      found.push(child);
    }
  };
  visit(pid);
  return found;
}

const killAll = (pids) => {
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
};

// With no window manager, X gives the keyboard to the window under the pointer. Every window
// starts with the pointer in the middle of the screen, as on a display just started, wherever a
// test before it left the pointer.
function centrePointer() {
  const [width, height] = execFileSync("xdotool", ["getdisplaygeometry"]).toString().trim().split(/\s+/).map(Number);
  execFileSync("xdotool", ["mousemove", String(Math.floor(width / 2)), String(Math.floor(height / 2))]);
}

// Drivers still running when the test process ends, however it ends, take their windows with them.
const running = new Set();
process.on("exit", () => {
  for (const driver of running) driver.stop();
});

export class Driver {
  // The port is the system's choice: a fixed or computed one may belong to another test. A port
  // a caller still names is not used. Between choosing and listening another process may take it,
  // so a driver that cannot listen is started again on another.
  static async start(...args) {
    const env = args.find((a) => typeof a === "object");
    for (let attempt = 1; ; attempt++) {
      const port = await freePort();
      const child = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", "inherit"] });
      const driver = new Driver(`http://127.0.0.1:${port}`, child);
      running.add(driver);
      let ended = null;
      child.once("exit", (code, signal) => (ended = signal ?? `status ${code}`));
      try {
        await waitFor(async () => {
          if (ended) throw new Error(`the driver on port ${port} ended (${ended})`);
          return (await driver.request("GET", "/status")).ready;
        }, "the driver", 30_000);
        return driver;
      } catch (error) {
        driver.stop();
        if (!ended || attempt === 5) throw error;
      }
    }
  }

  constructor(base, process) {
    this.base = base;
    this.process = process;
    this.sessions = new Set();
  }

  async request(method, path, body) {
    let response;
    try {
      response = await fetch(this.base + path, {
        method,
        signal: AbortSignal.timeout(60_000), // a window that stopped answering fails the test
        headers: { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (error) {
      throw new Error(`${method} ${path} ${body === undefined ? "" : JSON.stringify(body).slice(0, 200)}: ${error.message}`);
    }
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${reply.value?.error}: ${reply.value?.message}`);
    return reply.value;
  }

  // The driver keeps one session at a time: one a failed test left open is ended first, and a
  // window that no longer answers is killed, so that the next test gets its own.
  async session(binary, args) {
    for (const left of [...this.sessions]) await left.close();
    if (this.sessions.size > 0) this.endWindows();
    centrePointer();
    const value = await this.request("POST", "/session", {
      capabilities: {
        alwaysMatch: { browserName: "nuvra-ide", "webkitgtk:browserOptions": { binary, args } },
      },
    });
    const session = new Session(this, value.sessionId);
    this.sessions.add(session);
    return session;
  }

  // The windows the driver started, and everything they started.
  endWindows() {
    killAll(descendants(this.process.pid));
    this.sessions.clear();
  }

  // A driver ended on its own leaves its windows running: they go first.
  stop() {
    running.delete(this);
    if (this.process.exitCode !== null || this.process.signalCode !== null) return; // its number may be another's now
    this.endWindows();
    killAll([this.process.pid]);
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  call(method, path, body) {
    return this.driver.request(method, `/session/${this.id}${path}`, body);
  }

  async find(css) {
    const found = await this.call("POST", "/element", { using: "css selector", value: css });
    return Object.values(found)[0];
  }

  async findAll(css) {
    const found = await this.call("POST", "/elements", { using: "css selector", value: css });
    return found.map((f) => Object.values(f)[0]);
  }

  // The first element whose visible text is `text`, among those `css` matches.
  async byText(css, text) {
    return waitFor(async () => {
      for (const element of await this.findAll(css)) {
        if ((await this.text(element)).trim() === text) return element;
      }
      return null;
    }, `${css} reading "${text}"`);
  }

  async click(css) {
    const element = await waitFor(() => this.find(css), css);
    await this.call("POST", `/element/${element}/click`, {});
  }

  clickElement(element) {
    return this.call("POST", `/element/${element}/click`, {});
  }

  async type(css, text) {
    const element = await waitFor(() => this.find(css), css);
    await this.call("POST", `/element/${element}/value`, { text });
  }

  text(element) {
    return this.call("GET", `/element/${element}/text`);
  }

  attribute(element, name) {
    return this.call("GET", `/element/${element}/attribute/${name}`);
  }

  script(body, ...args) {
    return this.call("POST", "/execute/sync", { script: body, args });
  }

  // Presses keys together (modifiers first), as a person would.
  async press(...keys) {
    const down = keys.map((value) => ({ type: "keyDown", value }));
    const up = [...keys].reverse().map((value) => ({ type: "keyUp", value }));
    await this.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: [...down, ...up] }] });
    await this.call("DELETE", "/actions");
  }

  // A right click in the middle of the element, with a real pointer.
  async rightClick(element) {
    const pointer = [
      { type: "pointerMove", origin: { "element-6066-11e4-a52e-4f735466cecf": element }, x: 0, y: 0 },
      { type: "pointerDown", button: 2 },
      { type: "pointerUp", button: 2 },
    ];
    await this.call("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointer }] });
    await this.call("DELETE", "/actions");
  }

  // The pointer moved onto the element's middle, and left there.
  async hover(element) {
    const pointer = [{ type: "pointerMove", origin: { "element-6066-11e4-a52e-4f735466cecf": element }, x: 0, y: 0 }];
    await this.call("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointer }] });
  }

  // A left click at a point of the window's page.
  async clickAt(x, y) {
    const pointer = [
      { type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y) },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ];
    await this.call("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointer }] });
    await this.call("DELETE", "/actions");
  }

  resize(width, height) {
    return this.call("POST", "/window/rect", { width, height });
  }

  async screenshot() {
    return Buffer.from(await this.call("GET", "/screenshot"), "base64");
  }

  async close() {
    try {
      await this.call("DELETE", "");
      this.driver.sessions.delete(this);
    } catch {
      // the window may already be gone; if it is still there, the next session ends it
    }
  }
}
