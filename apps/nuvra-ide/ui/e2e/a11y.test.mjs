// What a reader, a keyboard and a projector meet: axe-core scans the real window in the states a
// child passes through, in every theme and both languages. Run under an X server like the other
// window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, artefacts, shot, typeProgram } from "./window.mjs";

const w = new WindowWork("a11y");
before(() => w.start());
after(() => w.end());

const AXE = readFileSync(new URL("../node_modules/axe-core/axe.min.js", import.meta.url), "utf8");
const RULES = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"];

// The two fixed palettes keep colours that fall short of 4.5:1 where they are drawn: each pair
// (text on background, as measured) is listed once, with what it is made of.
const PALETTE_PAIRS = [
  ["#7d919f", "#1c2b37", "dark: muted on raised"],
  ["#455969", "#111a23", "dark editor: line numbers on the background"],
  ["#26333f", "#111a23", "dark editor: line numbers #455969 on #111a23, dimmed on the empty last line"],
  ["#667b87", "#111a23", "dark editor: comment on the background"],
  ["#667b87", "#192630", "dark editor: comment on the current line"],
  ["#687f8e", "#ffffff", "light: muted on bg"],
  ["#687f8e", "#f7f9fb", "light: muted on surface"],
  ["#687f8e", "#f2f6f8", "light: muted on sidebar"],
  ["#687f8e", "#e8eff3", "light: muted on raised"],
  ["#087f6e", "#e8eff3", "light: mint on raised"],
  ["#a7c9d4", "#ffffff", "light editor: line numbers #237893 on #ffffff, dimmed on the empty last line"],
  ["#098658", "#f1f6f8", "light editor: number on the current line"],
  ["#84929b", "#f1f6f8", "light editor: comment on the current line"],
  ["#84929b", "#ffffff", "light editor: comment on the background"],
];

// The violations on the page as it is now, each node with the colours axe measured.
async function scan(s, enhanced) {
  if (!(await s.script("return typeof window.axe === 'object'"))) await s.script(`${AXE}\nreturn true;`);
  const found = await s.call("POST", "/execute/async", {
    script: `const done = arguments[arguments.length - 1];
      axe.run(document, { runOnly: { type: "tag", values: arguments[0] }, rules: { "color-contrast-enhanced": { enabled: arguments[1] } }, resultTypes: ["violations"] })
        .then((r) => done(r.violations.map((v) => ({
          id: v.id, impact: v.impact,
          nodes: v.nodes.map((n) => ({ target: n.target.join(" "), impact: n.impact, colours: n.any[0]?.data?.fgColor ? [n.any[0].data.fgColor, n.any[0].data.bgColor] : null, summary: n.failureSummary })),
        }))), (e) => done({ error: String(e) }));`,
    args: [RULES, enhanced],
  });
  if (found.error) throw new Error(found.error);
  return found;
}

const allowed = (theme, rule, node) =>
  theme !== "contrast" && rule === "color-contrast" && node.colours !== null && PALETTE_PAIRS.some(([fg, bg]) => fg === node.colours[0] && bg === node.colours[1]);

const THEMES = { dark: "Garaňky · Dark", light: "Ýagty · Light", contrast: "Ýokary kontrast · High contrast" };
const LANGUAGES = { tk: "Türkmençe", en: "English" };
const TEXTS = {
  tk: { folder: "Bukjany aç" },
  en: { folder: "Open folder" },
};

async function choose(s, theme, language) {
  await s.click(".preferences .icon-button:nth-child(2)");
  await s.clickElement(await s.byText("[role=radio]", THEMES[theme]));
  await s.clickElement(await s.byText("[role=radio]", LANGUAGES[language]));
  await s.press(Keys.escape);
  await waitFor(async () => (await s.findAll(".dialog.settings")).length === 0, "the settings closed");
  await waitFor(
    async () => (await s.script("return [document.documentElement.dataset.theme, document.documentElement.lang].join()")) === `${theme},${language}`,
    `${theme} in ${language}`,
  );
}

const shown = (s, css) => waitFor(() => s.find(css), css);
const panelTab = (s, n) => s.click(`.panel-tabs [role=tab]:nth-child(${n})`);

// Every state, one after another in one window; `visit(name)` is called in each.
async function walk(s, language, visit) {
  const t = TEXTS[language];
  await visit("start");

  await s.click(".activity-bar .activity:nth-child(2)");
  await shown(s, ".card-grid");
  await visit("examples");
  await s.click(".activity-bar .activity:nth-child(2)");

  await s.click(".preferences .icon-button:nth-child(2)");
  await shown(s, ".dialog.settings");
  await visit("settings");
  await s.script("document.querySelector('.updates').scrollIntoView()");
  await visit("updates");
  await s.press(Keys.escape);

  const E = Keys.enter;
  await typeProgram(s, `goý at = giriz("Adyň: ")${E}ýaz "Salam, " + at${E}reňk "gyzyl"${E}öňe 100`);
  await s.press(Keys.f5);
  await shown(s, "label.prompt");
  await visit("question");
  await s.type("#program-answer", `Aman${E}`);
  await shown(s, ".drawing-box img");
  await visit("drawing");
  await panelTab(s, 1);
  await shown(s, ".run-end");
  await visit("output");

  await typeProgram(s, `goý san = 3${E}goý san = san + 1${E}ýaz san`);
  await s.press(Keys.f10);
  await s.press(Keys.f10);
  await waitFor(() => s.script("return document.querySelector('.nuvra-step-line') !== null"), "the paused step");
  await panelTab(s, 4);
  await shown(s, ".variables-table");
  await visit("paused");
  await s.press(Keys.shift, Keys.f5);
  await panelTab(s, 1);
  await shown(s, ".run-end");

  await typeProgram(s, `ýaz (1 +`);
  await s.press(Keys.f5);
  await panelTab(s, 2);
  await shown(s, ".problem");
  await visit("problems");

  const folder = join(w.files, `klas-${language}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "salam.zh"), 'ýaz "salam"\n');
  writeFileSync(join(folder, "tegelek.zh"), "gaýtala 36\n    öňe 10\n    saga 10\ngutardy\n");
  w.answerDialogs(folder);
  await s.click(`.project-line [aria-label="${t.folder}"]`);
  await shown(s, ".file-list .file-entry");
  await visit("folder");

  await s.click(".tab-end.active .tab-close");
  await shown(s, ".dialog.unsaved");
  await visit("unsaved");
  await s.press(Keys.escape);
}

const STATES = ["start", "examples", "settings", "updates", "question", "drawing", "output", "paused", "problems", "folder", "unsaved"];

// Nodes by rule and state over every scan, for people to read.
function table(found) {
  const rules = [...new Set(found.map((f) => f.rule))].sort();
  const count = (rule, state) => found.filter((f) => f.rule === rule && f.state === state).length;
  const lines = [`| rule | ${STATES.join(" | ")} | all |`, `|---|${STATES.map(() => "---|").join("")}---|`];
  for (const rule of rules) lines.push(`| ${rule} | ${STATES.map((state) => count(rule, state)).join(" | ")} | ${found.filter((f) => f.rule === rule).length} |`);
  return lines.join("\n");
}

describe("axe-core in the real window", () => {
  const everything = [];
  after(() => {
    writeFileSync(join(artefacts, "a11y-violations.json"), JSON.stringify(everything, null, 1));
    writeFileSync(join(artefacts, "a11y-table.md"), table(everything));
    console.log(`${everything.length} nodes\n${table(everything)}`);
  });

  for (const language of ["tk", "en"]) {
    for (const theme of Object.keys(THEMES)) {
      it(`finds nothing critical or serious in the ${theme} theme in ${language}`, { timeout: 300_000 }, async () => {
        const s = await w.open();
        const serious = [];
        try {
          await choose(s, theme, language);
          await walk(s, language, async (state) => {
            for (const v of await scan(s, theme === "contrast")) {
              for (const node of v.nodes) {
                const entry = { theme, language, state, rule: v.id, impact: node.impact ?? v.impact, target: node.target, colours: node.colours };
                everything.push(entry);
                if ((entry.impact === "critical" || entry.impact === "serious") && !allowed(theme, v.id, node)) serious.push(entry);
              }
            }
          });
        } finally {
          await s.close();
        }
        assert.deepEqual(serious.map((e) => `${e.state} ${e.rule} ${e.target} ${e.colours ?? ""}`), []);
      });
    }
  }
});

// Everything the live regions say from now on, in order, with how urgently.
const listen = (s) =>
  s.script(`
    window.__said = [];
    for (const region of document.querySelectorAll(".announcements, .notification-area")) {
      new MutationObserver(() => {
        const text = region.textContent.trim();
        if (text) window.__said.push([region.getAttribute("aria-live"), text]);
      }).observe(region, { childList: true, subtree: true, characterData: true });
    }`);
const said = (s) => s.script("return window.__said");
const saidEnough = (s, n) => waitFor(async () => (await said(s)).length >= n && said(s), `${n} announcements`);

describe("what a screen reader is told", () => {
  it("tells a question, the run's end with its count, a pause, a stop, a problem and a save, each once in the interface's language", { timeout: 180_000 }, async () => {
    const program = join(w.files, "soragly.zh");
    writeFileSync(program, 'goý at = giriz("Adyň: ")\nýaz "Salam, " + at\n');
    await w.withWindow(w.open(program), async (s) => {
      await choose(s, "dark", "tk");
      await listen(s);
      await s.press(Keys.f5);
      await shown(s, "#program-answer");
      assert.equal(await s.script("return document.querySelector('#program-answer').getAttribute('aria-describedby')"), "program-question");
      await s.type("#program-answer", `Aman${Keys.enter}`);
      await shown(s, ".run-end");
      const instructions = (await s.text(await s.find(".run-end"))).match(/([\d,]+) buýruk/)[1];
      await s.press(Keys.f10);
      await waitFor(() => s.script("return document.querySelector('.nuvra-step-line') !== null"), "the paused step");
      await s.press(Keys.shift, Keys.f5);
      await saidEnough(s, 4);
      w.answerDialogs(program);
      await s.press(Keys.control, "s");
      assert.deepEqual(await saidEnough(s, 5), [
        ["polite", "Sorag: Adyň:"],
        ["polite", `Programma tamamlandy: ${instructions} buýruk.`],
        ["polite", "Garaşýar: setir 1"],
        ["polite", "Programma duruzyldy"],
        ["polite", "Ýatda saklandy"],
      ]);
    });
    await w.withWindow(w.openNewProgram(`ýaz 1${Keys.enter}ýaz (2 +`), async (s) => {
      await choose(s, "dark", "en");
      await listen(s);
      await s.press(Keys.f5);
      const [first] = await saidEnough(s, 1);
      assert.equal(first[0], "assertive");
      assert.match(first[1], /^Line 2: \S/);
      await new Promise((r) => setTimeout(r, 500));
      assert.equal((await said(s)).length, 1);
      await choose(s, "dark", "tk");
    });
  });
});

// Whether every control matched is drawn where it can be reached: scrolled into sight, it is
// what the pointer finds at its middle.
const unreachable = (s, css) =>
  s.script(
    `const lost = [];
     for (const control of document.querySelectorAll(arguments[0])) {
       control.scrollIntoView({ block: "center", inline: "center" });
       const box = control.getBoundingClientRect();
       const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
       if (box.width === 0 || !control.contains(hit)) lost.push(control.getAttribute("aria-label") ?? control.className);
     }
     window.scrollTo(0, 0);
     return lost;`,
    css,
  );
// A click of the real pointer in the middle of the control, scrolled into sight: the driver's own
// clicks miss on a zoomed page, whose pixels it takes for the screen's.
async function pointerClick(s, css) {
  await waitFor(() => s.find(css), css);
  const [x, y] = await s.script(
    `const control = document.querySelector(arguments[0]);
     control.scrollIntoView({ block: "nearest", inline: "nearest" });
     const box = control.getBoundingClientRect();
     const zoom = JSON.parse(localStorage.getItem("nuvra.settings")).zoom;
     return [screenX + (box.left + box.width / 2) * zoom, screenY + (box.top + box.height / 2) * zoom];`,
    css,
  );
  execFileSync("xdotool", ["mousemove", String(Math.round(x)), String(Math.round(y)), "click", "1"]);
}
const CONTROLS = ".top-bar button, .top-bar input, .panel-toolbar button";
const zoomOf = (s) => s.script("return [Math.round(1320 / innerWidth * 100) / 100, JSON.parse(localStorage.getItem('nuvra.settings')).zoom]");

describe("the page zoomed", () => {
  it("zooms with Ctrl+=, Ctrl+− and Ctrl+0 and the keypad, keeps the scale, and at 200 % every control still answers", { timeout: 240_000 }, async () => {
    const program = join(w.files, "ulalt.zh");
    writeFileSync(program, 'ýaz "salam"\nöňe 50\n');
    await w.withWindow(w.open(program), async (s) => {
      await choose(s, "dark", "tk");
      await s.resize(1320, 860);
      for (let i = 0; i < 5; i++) await s.press(Keys.control, "=");
      await waitFor(async () => (await zoomOf(s)).join() === "2,2", "200 %");
      await s.press(Keys.control, "\uE025"); // the keypad's +
      await waitFor(async () => (await zoomOf(s)).join() === "2.5,2.5", "250 %");
      await s.press(Keys.control, "\uE027"); // the keypad's −
      await s.press(Keys.control, "-");
      await waitFor(async () => (await zoomOf(s)).join() === "1.75,1.75", "175 %");
      await s.press(Keys.control, "0");
      await waitFor(async () => (await zoomOf(s)).join() === "1,1", "100 %");
      await s.press(Keys.control, "+");
      await waitFor(async () => (await zoomOf(s)).join() === "1.1,1.1", "110 %");
    });

    // Opened again, the page keeps its scale; at 200 % every control is clicked.
    await w.withWindow(w.open(program), async (s) => {
      await s.resize(1320, 860);
      await waitFor(async () => (await zoomOf(s)).join() === "1.1,1.1", "110 % kept");
      for (let i = 0; i < 4; i++) await s.press(Keys.control, "=");
      await waitFor(async () => (await zoomOf(s)).join() === "2,2", "200 %");
      const lines = await s.script("return Math.floor(document.querySelector('.cm-scroller').clientHeight / 28)");
      assert.ok(lines >= 8, `${lines} lines of the editor`);
      assert.deepEqual(await unreachable(s, CONTROLS), []);
      await shot(s, "zoom-200.png");

      const click = (css) => pointerClick(s, css);
      const theme = () => s.script("return document.documentElement.dataset.theme");
      w.answerDialogs(program);
      await click(".brand");
      await click(".file-actions .tool:nth-child(1)"); // new
      await waitFor(async () => (await s.findAll(".tab-strip [role=tab]")).length === 2, "a new tab");
      await click(".file-actions .tool:nth-child(2)"); // open
      await waitFor(async () => (await s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name')?.textContent")) === "ulalt.zh", "the program open");
      await click(".file-actions .tool:nth-child(3)"); // save
      await click(".file-actions .tool:nth-child(4)"); // save as
      await waitFor(() => w.asked().some((a) => a.kind === "save"), "save as asked");
      await click(".run-button");
      await waitFor(() => s.find(".drawing-box img"), "the run's drawing");
      await click(".run-actions .tool:not(.stop-button)"); // step by step
      await waitFor(() => s.script("return document.querySelector('.nuvra-step-line') !== null"), "the paused step");
      await click(".stop-button");
      await waitFor(async () => (await s.findAll(".stop-button:disabled")).length === 1, "stopped");
      await click(".speed input");
      await s.press(Keys.end); // back to full speed
      await click(".preferences .icon-button:nth-child(1)");
      await waitFor(async () => (await theme()) === "light", "the light theme");
      await click(".preferences .icon-button:nth-child(1)");
      await waitFor(async () => (await theme()) === "dark", "the dark theme");
      if ((await s.findAll(".notification")).length > 0) await click(".notification .icon-button"); // it lies over the dialog's corner
      await click(".preferences .icon-button:nth-child(2)");
      await shown(s, ".dialog.settings");
      assert.deepEqual(await unreachable(s, ".dialog.settings button, .dialog.settings input"), []);
      await s.press(Keys.escape);
      for (const n of [2, 3, 4, 1]) {
        await click(`.panel-tabs [role=tab]:nth-child(${n})`);
        await waitFor(() => s.script(`return document.querySelector('.panel-tabs [role=tab]:nth-child(${n})').getAttribute('aria-selected') === 'true'`), `view ${n}`);
      }
      await s.press(Keys.f5);
      await waitFor(() => s.find(".panel-actions .icon-button:nth-child(1):enabled"), "output to copy");
      for (const n of [1, 2]) await click(`.panel-actions .icon-button:nth-child(${n})`); // copy, clear
      await waitFor(async () => (await s.findAll(".run-end")).length === 0, "the output cleared");
      const height = () => s.script("return document.querySelector('.output-panel').offsetHeight");
      const before = await height();
      await click(".panel-actions .icon-button:nth-child(3)"); // expand
      await waitFor(async () => (await height()) !== before, "the panel expanded");
      await click(".panel-actions .icon-button:nth-child(3)");

      // At 300 % nothing is lost: the page scrolls to every control.
      for (let i = 0; i < 2; i++) await s.press(Keys.control, "=");
      await waitFor(async () => (await zoomOf(s)).join() === "3,3", "300 %");
      assert.deepEqual(await unreachable(s, CONTROLS), []);
      await shot(s, "zoom-300.png");
      await s.press(Keys.control, "0");
      await waitFor(async () => (await zoomOf(s)).join() === "1,1", "100 %");
    });
  });
});

// Tab (or Shift+Tab) pressed until the keyboard is on what `css` matches.
async function tabTo(s, css, back = false) {
  const passed = [];
  for (let i = 0; i < 80; i++) {
    if (await s.script("return document.activeElement?.matches(arguments[0]) ?? false", css)) return;
    passed.push(await s.script("const a = document.activeElement; return a?.getAttribute('aria-label') ?? a?.className ?? ''"));
    await (back ? s.press(Keys.shift, Keys.tab) : s.press(Keys.tab));
  }
  throw new Error(`the keyboard never reached ${css}, only ${[...new Set(passed)].join(" | ")}`);
}
// F6 pressed until the keyboard is in the region `css`.
async function regionTo(s, css) {
  for (let i = 0; i < 8; i++) {
    if (await s.script("return document.activeElement?.closest(arguments[0]) !== null", css)) return;
    await s.press(Keys.f6);
  }
  throw new Error(`F6 never reached ${css}`);
}
const focused = (s) => s.script("return document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? ''");

describe("the keyboard alone", () => {
  it("opens an example, runs it, answers, draws, saves the drawing as PNG, closes a tab and changes the theme", { timeout: 240_000 }, async () => {
    await w.withWindow(async (s) => {
      await choose(s, "dark", "tk");
      // The gallery, from the activity bar after the top bar.
      await regionTo(s, ".top-bar");
      await tabTo(s, '.activity[aria-label="Mysallar"]');
      await s.press(Keys.enter);
      await shown(s, ".card-grid");
      await tabTo(s, '.card button[aria-label="Redaktorda aç: Tanyş bolalyň"]');
      await s.press(" ");
      await waitFor(async () => (await s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name')?.textContent")) === "tanyslyk.zh", "the example open");
      await s.press(Keys.f5);
      await waitFor(() => s.script("return document.activeElement?.id === 'program-answer'"), "the question's field");
      await s.type("#program-answer", `Aýna${Keys.enter}`);
      await waitFor(() => s.find(".run-end"), "the run's end");

      // A drawing example from the explorer's list, run and shown on a white canvas.
      await regionTo(s, ".explorer");
      await tabTo(s, ".example-entry:nth-child(6)");
      await s.press(Keys.enter);
      await waitFor(async () => (await s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name')?.textContent")) === "inedordul.zh", "the drawing example open");
      await s.press(Keys.f5);
      await shown(s, ".drawing-box img");
      await regionTo(s, ".output-panel");
      await tabTo(s, ".panel-tabs [role=tab][aria-selected=true]");
      const view = () => s.script("return document.activeElement.dataset.view + ' ' + document.querySelector('.panel-tabs [aria-selected=true]').dataset.view");
      for (const [key, shows] of [[Keys.home, "output"], [Keys.left, "variables"], [Keys.end, "variables"], [Keys.right, "output"], [Keys.right, "errors"], [Keys.right, "graphics"]]) {
        await s.press(key);
        await waitFor(async () => (await view()) === `${shows} ${shows}`, `the ${shows} view with the keyboard`);
      }
      const picture = await s.script("return document.querySelector('.drawing-box img').src");
      await tabTo(s, ".panel-tabs [role=tab][aria-selected=true], .graphics-tools button"); // into the drawing's tools
      await tabTo(s, ".canvas-choice [role=radio][aria-checked=true]", (await s.script("return document.activeElement.matches('.graphics-tools .group:last-child *')")));
      await s.press(Keys.right);
      await waitFor(() => s.script("return getComputedStyle(document.querySelector('.drawing-area')).backgroundColor === 'rgb(255, 255, 255)'"), "the white canvas");
      assert.equal(await s.script("return document.querySelector('.drawing-box img').src"), picture); // the picture itself is the same
      const png = join(w.files, "inedordul.png");
      w.answerDialogs(png);
      await tabTo(s, ".graphics-tools .group:last-child button:nth-of-type(4)");
      await s.press(Keys.enter);
      await waitFor(() => existsSync(png) && readFileSync(png).subarray(1, 4).toString() === "PNG", "the PNG saved");
      await tabTo(s, ".canvas-choice [role=radio][aria-checked=true]", true);
      await s.press(Keys.left);

      // The tabs: arrows move among them, Delete closes the one with the keyboard.
      await regionTo(s, ".tab-strip");
      const tabs = () => s.script("return [...document.querySelectorAll('[role=tab][data-key]')].map((t) => t.querySelector('.tab-name').textContent)");
      const before = await tabs();
      await s.press(Keys.home);
      assert.equal(await s.script("return document.activeElement.querySelector('.tab-name')?.textContent"), before[0]);
      await s.press(Keys.end);
      await s.press(Keys.enter);
      assert.equal(await s.script("return document.querySelector('[role=tab][aria-selected=true] .tab-name').textContent"), before.at(-1));
      await regionTo(s, ".tab-strip");
      await s.press(Keys.home);
      await s.press("\uE017"); // Delete
      await waitFor(async () => (await tabs()).length < before.length || (await s.findAll(".dialog.unsaved")).length > 0, "the tab closing");
      if ((await s.findAll(".dialog.unsaved")).length > 0) {
        await tabTo(s, ".dialog.unsaved .danger-text");
        await s.press(Keys.enter);
      }
      await waitFor(async () => (await tabs()).length === before.length - 1, "the first tab closed");

      // The settings: the theme's choices follow the arrows.
      await regionTo(s, ".top-bar");
      await tabTo(s, '.preferences [aria-label="Sazlamalar"]');
      await s.press(Keys.enter);
      await shown(s, ".dialog.settings");
      assert.equal(await focused(s), "Ýap");
      await tabTo(s, ".dialog.settings [role=radio][aria-checked=true]");
      await s.press(Keys.right);
      await s.press(Keys.right);
      await waitFor(async () => (await s.script("return document.documentElement.dataset.theme")) === "contrast", "the high-contrast theme");
      assert.equal(await focused(s), "Ýokary kontrast · High contrast");
      await shot(s, "contrast-settings.png");
      await s.press(Keys.escape);
      await shot(s, "contrast-window.png");
      await choose(s, "dark", "tk");
    });
  });
});
