// A small W3C WebDriver client: enough to drive the window as a person would.
import { spawn } from "node:child_process";

export const Keys = {
  enter: "\uE007", escape: "\uE00C", control: "\uE009", shift: "\uE008", f5: "\uE035", backspace: "\uE003",
  end: "\uE010", tab: "\uE004", down: "\uE015", up: "\uE013", left: "\uE012", right: "\uE014", home: "\uE011", f10: "\uE03A",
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

export class Driver {
  static async start(port, env) {
    const process = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: ["ignore", "ignore", "inherit"] });
    const driver = new Driver(`http://127.0.0.1:${port}`, process);
    await waitFor(async () => (await driver.request("GET", "/status")).ready, "the driver");
    return driver;
  }

  constructor(base, process) {
    this.base = base;
    this.process = process;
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

  async session(binary, args) {
    const value = await this.request("POST", "/session", {
      capabilities: {
        alwaysMatch: { browserName: "nuvra-ide", "webkitgtk:browserOptions": { binary, args } },
      },
    });
    return new Session(this, value.sessionId);
  }

  stop() {
    this.process.kill();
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
    } catch {
      // the window may already be gone
    }
  }
}
