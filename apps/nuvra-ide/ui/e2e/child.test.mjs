// What a child presses lands where they expect: the page is never lost, the keyboard goes where
// the child looks, dialogs hold the keys, and the panels fit the window. In the real window.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, activeTabName, editorHasKeyboard, editorText, notification, shot, typeProgram, EDITOR, editorLabel, EDITOR_LINE } from "./window.mjs";

const w = new WindowWork("child");
before(() => w.start());
after(() => w.end());

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const tabCount = async (s) => (await s.findAll(".tab-strip [role=tab]")).length;
const focused = (s) => s.script("return document.activeElement?.id || document.activeElement?.getAttribute('role') || document.activeElement?.tagName");
const answerHasKeyboard = (s) => s.script("return document.activeElement?.id === 'program-answer'");
const running = (s) => s.script("return document.querySelector('.run-button')?.disabled && !!document.querySelector('.run-status')");

describe("the page is never lost", () => {
  it("shows no web view menu, refuses every navigation, and opens a dropped program as a tab", { timeout: 120_000 }, async () => {
    const program = join(w.files, "tasla.zh");
    writeFileSync(program, 'ýaz "taşlandy"\n');
    writeFileSync(join(w.files, "notes.txt"), "not a program");
    await w.withWindow(w.openNewProgram('ýaz "ýitmesin"'), async (s) => {
      await s.script("window.nuvraMarker = 'same page'");
      const marked = () => s.script("return window.nuvraMarker ?? null");

      // A right click of the real mouse outside the editor, the tabs and the files: no menu window
      // appears, and the keys that would choose Reload in the web view's own menu do nothing.
      const windows = () => execFileSync("xwininfo", ["-root", "-children"]).toString().match(/^\s+0x/gm).length;
      const before = windows();
      const [x, y] = await s.script(
        "const r = document.querySelector('.status-bar').getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]",
      );
      const window = execFileSync("xdotool", ["search", "--pid", String(w.pid()), "--onlyvisible", "--name", "Nuvra"]).toString().split("\n")[0];
      execFileSync("xdotool", ["mousemove", "--window", window, String(x), String(y), "click", "3"]);
      await sleep(800);
      assert.equal(windows(), before, "a menu window appeared");
      execFileSync("xdotool", ["key", "Up", "Return"]);
      await sleep(800);
      assert.equal(await marked(), "same page");

      for (const attempt of [
        "location.reload()",
        "location.href = location.href + '?again'",
        "location.href = 'about:blank'",
        "history.back()",
        `location.href = 'file://${join(w.files, "notes.txt")}'`,
      ]) {
        await s.script(attempt);
        await sleep(500);
        assert.equal(await marked(), "same page", attempt);
      }
      assert.equal(await tabCount(s), 2);
      assert.match(await editorText(s), /ýaz "ýitmesin"/);

      // The window's own navigations are refused too: what the web view does with a program file
      // dropped on it (it would show the file in place of the page) opens the file as a tab.
      await s.call("POST", "/timeouts", { pageLoad: 2000 });
      const navigate = (url) => s.call("POST", "/url", { url }).catch(() => "no page loaded");
      await navigate(await s.script("return location.href"));
      await navigate(`file://${join(w.files, "notes.txt")}`);
      assert.equal(await marked(), "same page");
      assert.equal(await tabCount(s), 2);
      await navigate(`file://${program}`);
      await waitFor(async () => (await activeTabName(s)) === "tasla.zh", "the dropped program in a tab");
      await waitFor(async () => (await editorText(s)).includes('ýaz "taşlandy"'), "its text");
      assert.equal(await marked(), "same page");
      assert.equal(await tabCount(s), 3);
    });
  });

  it("keeps a setting changed just before the window closes", { timeout: 120_000 }, async () => {
    const program = join(w.files, "sazlama.zh");
    writeFileSync(program, "ýaz 1\n");
    // No unsaved tab: the window closes without a question.
    await w.withWindow(w.open(program), async (s) => {
      await s.click('[aria-label="Sazlamalar"]');
      const english = await s.byText("[role=radio]", "English");
      const pid = w.pid();
      await s.clickElement(english);
      process.kill(pid, "SIGUSR2"); // the window's close button, right after the click
      await waitFor(async () => !existsSync(`/proc/${pid}`) || execFileSync("ps", ["-o", "stat=", "-p", String(pid)]).toString().startsWith("Z"), "the program to end");
    });
    await w.withWindow(w.open(program), async (s) => {
      assert.equal(await s.script("return document.documentElement.lang"), "en");
      await s.click('[aria-label="Settings"]');
      await s.clickElement(await s.byText("[role=radio]", "Türkmençe"));
      await s.press(Keys.escape);
    });
  });

  it("answers after twenty runs of a program that prints 30,000 lines", { timeout: 240_000 }, async () => {
    await w.withWindow(w.openNewProgram(`gaýtala 30000${Keys.enter}ýaz "setir"${Keys.enter}gutardy`), async (s) => {
      for (let run = 1; run <= 20; run++) {
        await s.press(Keys.f5);
        await waitFor(() => s.find(".run-end"), `run ${run} to end`, 30_000);
        await s.click('[aria-label="Arassala Netije"]');
        await waitFor(async () => (await s.findAll(".run-end")).length === 0, `run ${run} cleared`);
      }
      await s.press(Keys.f5);
      await waitFor(() => s.find(".run-end"), "the last run to end", 30_000);
      assert.match(await s.text(await s.find(".run-end")), /Programma tamamlandy/);
      await s.press(Keys.control, "n");
      await waitFor(async () => (await activeTabName(s)) === "taze.zh" && (await tabCount(s)) === 3, "a new tab after the runs");
    });
  });
});

describe("the keyboard goes where the child looks", () => {
  it("moves from question to question and back to the program, even past the examples", { timeout: 120_000 }, async () => {
    await w.withWindow(async (s) => {
      const E = Keys.enter;
      await typeProgram(s, `goý a = giriz("A? ")${E}goý b = giriz("B? ")${E}goý c = giriz("C? ")${E}ýaz a + b + c`);
      await s.press(Keys.f5);
      await waitFor(() => answerHasKeyboard(s), "the first question's field");
      await s.type("#program-answer", `bir${E}`);
      await waitFor(async () => (await s.script("return document.querySelector('label.prompt')?.textContent")) === "B? ", "the second question");
      await waitFor(() => answerHasKeyboard(s), "the second question's field");

      // Away to the examples while the question waits, and back: the answer field has the keyboard.
      await s.click('.activity[aria-label="Mysallar"]');
      await waitFor(() => s.find(".card-grid"), "the examples");
      await s.click('.activity[aria-label="Mysallar"]');
      await waitFor(() => answerHasKeyboard(s), "the answer field after the examples");
      await s.type("#program-answer", "iki");

      // The answer sent and the examples opened at once: the next question brings the child back.
      await s.script(
        "document.querySelector('.answer-form button[type=submit]').click();" +
          "document.querySelector('.activity[aria-label=\"Mysallar\"]').click();",
      );
      await waitFor(async () => (await s.script("return document.querySelector('label.prompt')?.textContent")) === "C? ", "the third question in sight");
      assert.equal((await s.findAll(".card-grid")).length, 0);
      await waitFor(() => answerHasKeyboard(s), "the third question's field");
      await s.type("#program-answer", `üç${E}`);
      await waitFor(async () => (await s.text(await s.find(".program-output"))) === "birikiüç", "the output");
      await waitFor(() => editorHasKeyboard(s), "the editor after the run");
    });
  });

  it("returns the keyboard to the editor after the unsaved question and to its place after a notification", { timeout: 120_000 }, async () => {
    const first = join(w.files, "bellik.zh");
    writeFileSync(first, "ýaz 1\n");
    await w.withWindow(w.openNewProgram("ýaz 2", first), async (s) => {
      await s.click(".tab-end.active .tab-close");
      await waitFor(() => s.find("[role=alertdialog]"), "the question");
      await s.press(Keys.escape);
      await waitFor(() => editorHasKeyboard(s), "the editor after Yza");
      await s.click(".tab-end.active .tab-close");
      await s.clickElement(await s.byText("[role=alertdialog] button", "Üýtgeşmeleri taşla"));
      await waitFor(async () => (await activeTabName(s)) === "bellik.zh" && (await editorHasKeyboard(s)), "the editor of the tab now active");

      await s.press(Keys.control, "s");
      await waitFor(async () => (await notification(s)) === "Ýatda saklandy", "the saved notice");
      await s.click('.notification button');
      await waitFor(async () => (await notification(s)) === "" && (await editorHasKeyboard(s)), "the keyboard back in the editor");
    });
  });

  it("closes a tab from its close button with Enter without activating it", { timeout: 120_000 }, async () => {
    const a = join(w.files, "a.zh");
    const b = join(w.files, "b.zh");
    writeFileSync(a, "ýaz 'a'\n");
    writeFileSync(b, "ýaz 'b'\n");
    await w.withWindow(w.open(a, b), async (s) => {
      await s.click('.tab-strip [role=tab][title$="b.zh"]');
      await waitFor(async () => (await activeTabName(s)) === "b.zh", "b active");
      await s.script("const tab = document.querySelector('[role=tab][title$=\"a.zh\"]'); document.querySelector(`.tab-close[data-key=\"${tab.dataset.key}\"]`).focus()");
      await s.press(Keys.enter);
      await waitFor(async () => (await tabCount(s)) === 1, "a closed");
      assert.equal(await activeTabName(s), "b.zh");
    });
  });

  it("opens the page's menus with the keyboard in them, and the editor's menu in Turkmen", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openNewProgram("ýaz 'menýu'"), async (s) => {
      assert.equal(await editorLabel(s), "taze.zh");

      await s.rightClick(await s.find("[role=tab][aria-selected=true]"));
      await waitFor(async () => (await focused(s)) === "menuitem", "the tab menu with the keyboard");
      await s.press(Keys.down);
      assert.equal(await s.script("return document.activeElement.textContent"), "Başga at bilen sakla");
      await s.press(Keys.up);
      await s.press(Keys.up);
      assert.equal(await s.script("return document.activeElement.textContent"), "Täze");
      await s.press(Keys.escape);
      await waitFor(async () => (await s.findAll("[role=menu]")).length === 0, "the menu closed");
      await waitFor(async () => (await focused(s)) === "tab", "the keyboard back on the tab");

      await s.rightClick(await s.find(EDITOR));
      const items = await waitFor(async () => {
        const found = await s.script("return [...document.querySelectorAll('[role=menuitem]')].map((b) => b.textContent)");
        return found.length ? found : null;
      }, "the editor's menu");
      assert.deepEqual(items, ["Kes", "Göçür", "Ýelme", "Hemmesini saýla", "Tap"]);
      await s.clickElement(await s.byText("[role=menuitem]", "Hemmesini saýla"));
      await s.rightClick(await s.find(`${EDITOR_LINE} span`)); // on the selected text
      await s.clickElement(await s.byText("[role=menuitem]", "Göçür"));
      const copied = () => execFileSync("xclip", ["-selection", "clipboard", "-o"]).toString();
      await waitFor(() => copied() === "ýaz 'menýu'", "the copied text on the clipboard");
      await s.press(Keys.end); // the paste goes beside the text, not over it
      await s.rightClick(await s.find(`${EDITOR_LINE} span`));
      await s.clickElement(await s.byText("[role=menuitem]", "Ýelme"));
      await waitFor(async () => {
        const text = await editorText(s);
        return text.length === 2 * "ýaz 'menýu'".length && text.replace("ýaz 'menýu'", "") !== text;
      }, "the pasted text");

      await s.rightClick(await s.find(EDITOR));
      await s.clickElement(await s.byText("[role=menuitem]", "Tap"));
      const find = await waitFor(() => s.find(".cm-search input[name=search]"), "the find box");
      assert.equal(await s.attribute(find, "placeholder"), "Tap");
      await shot(s, "editor-menu-find-tk.png");

      // The editor is named after the program it shows.
      await s.press(Keys.escape);
      await s.script("document.querySelector('.tab-strip [role=tab]').click()");
      await waitFor(
        async () => (await editorLabel(s)) === "inedordul.zh",
        "the editor named after the first tab",
      );
    });
  });
});

describe("dialogs hold the keys", () => {
  it("acts on no shortcut behind the settings or the unsaved question, and Escape still closes them", { timeout: 120_000 }, async () => {
    await w.withWindow(async (s) => {
      const askedBefore = w.asked().length;
      const tabsBefore = await tabCount(s);
      const nothingHappened = async (what) => {
        await sleep(600);
        assert.equal(await tabCount(s), tabsBefore, `${what}: tabs`);
        assert.equal(w.asked().length, askedBefore, `${what}: file dialogs`);
        assert.equal(await running(s), false, `${what}: a run`);
        assert.equal((await s.findAll(".run-end")).length, 0, `${what}: a finished run`);
      };
      const shortcuts = async () => {
        await s.press(Keys.f5);
        await s.press(Keys.control, "n");
        await s.press(Keys.control, "o");
        await s.press(Keys.control, "s");
        await s.press(Keys.control, Keys.shift, "s");
      };

      await s.click('[aria-label="Sazlamalar"]');
      await waitFor(() => s.find("[role=dialog]"), "the settings");
      // A control clicked with the mouse shows that it has the keyboard, as one reached by Tab does.
      await s.clickElement(await s.byText("[role=radio]", "Ýagty · Light"));
      assert.equal(
        await s.script("const style = getComputedStyle(document.activeElement); return [document.activeElement.textContent, style.outlineStyle, style.outlineWidth].join(' ')"),
        "Ýagty · Light solid 2px",
      );
      await s.clickElement(await s.byText("[role=radio]", "Garaňky · Dark"));
      await shortcuts();
      await nothingHappened("behind the settings");
      await s.press(Keys.escape);
      await waitFor(async () => (await s.findAll("[role=dialog]")).length === 0, "the settings closed");

      await s.click(".tab-end.active .tab-close");
      await waitFor(() => s.find("[role=alertdialog]"), "the unsaved question");
      await shortcuts();
      await nothingHappened("behind the question");
      await s.press(Keys.escape);
      await waitFor(async () => (await s.findAll("[role=alertdialog]")).length === 0, "the question closed");
      assert.equal(await tabCount(s), tabsBefore);
    });
  });
});

describe("the panels fit the window", () => {
  it("lets every edge of a zoomed drawing be scrolled into view and centres a small one", { timeout: 120_000 }, async () => {
    await w.withWindow(async (s) => {
      await s.resize(1000, 640);
      await typeProgram(s, `reňk "gök"${Keys.enter}öňe 120${Keys.enter}saga 90${Keys.enter}öňe 120`);
      await s.press(Keys.f5);
      await waitFor(() => s.find('img[alt="Nuvra çyzgysy"]'), "the drawing", 30_000);
      const box = () =>
        s.script(`
          const area = document.querySelector('.drawing-area').getBoundingClientRect();
          const image = document.querySelector('.drawing-box img').getBoundingClientRect();
          return { area: [area.left, area.top, area.right, area.bottom], image: [image.left, image.top, image.right, image.bottom] };`);
      const scrollTo = (where) =>
        s.script(`const a = document.querySelector('.drawing-area');
          a.scrollLeft = ${where === "start" ? 0 : "a.scrollWidth"}; a.scrollTop = ${where === "start" ? 0 : "a.scrollHeight"};`);

      for (let i = 0; i < 12; i++) await s.click(`[aria-label="Zoom in"]`);
      assert.equal(await s.text(await s.find(".zoom-value")), "400%");
      await scrollTo("start");
      let { area, image } = await box();
      assert.ok(image[0] >= area[0] - 1 && image[1] >= area[1] - 1, `top-left corner in view: ${image} in ${area}`);
      await scrollTo("end");
      ({ area, image } = await box());
      assert.ok(image[2] <= area[2] + 1 && image[3] <= area[3] + 1, `bottom-right corner in view: ${image} in ${area}`);
      await shot(s, "drawing-400.png");

      for (let i = 0; i < 15; i++) await s.click(`[aria-label="Zoom out"]`);
      assert.equal(await s.text(await s.find(".zoom-value")), "25%");
      ({ area, image } = await box());
      const middle = (r) => [(r[0] + r[2]) / 2, (r[1] + r[3]) / 2];
      const [ax, ay] = middle(area);
      const [ix, iy] = middle(image);
      assert.ok(Math.abs(ax - ix) < 2 && Math.abs(ay - iy) < 2, `centred: ${image} in ${area}`);
    });
  });

  it("keeps the panel inside a shrinking window, scrolls only the output, and shows a new tab", { timeout: 120_000 }, async () => {
    await w.withWindow(async (s) => {
      await s.resize(1100, 900);
      await typeProgram(s, `gaýtala 200${Keys.enter}ýaz "setir"${Keys.enter}gutardy${Keys.enter}goý a = giriz("Adyň? ")`);
      await s.click('[aria-label="Expand output"]');
      await s.press(Keys.f5);
      await waitFor(() => answerHasKeyboard(s), "the question");
      await s.resize(1100, 600);
      await waitFor(async () => (await s.script("return window.innerHeight")) < 650, "the smaller window");
      const fits = () =>
        s.script(`const panel = document.querySelector('.output-panel').getBoundingClientRect();
          const output = document.querySelector('.output-view').getBoundingClientRect();
          const field = document.getElementById('program-answer').getBoundingClientRect();
          const status = document.querySelector('.status-bar').getBoundingClientRect();
          return panel.bottom <= status.top + 1 && status.bottom <= window.innerHeight + 1 && field.bottom <= output.bottom + 1;`);
      await waitFor(fits, "the panel and its answer field above the status bar");
      const pageScroll = () =>
        s.script("return document.scrollingElement.scrollTop + document.querySelector('.shell').scrollTop + document.body.scrollTop");
      assert.equal(await pageScroll(), 0);
      await s.type("#program-answer", `Aman${Keys.enter}`);
      await waitFor(() => s.find(".run-end"), "the end of the run");
      await sleep(500);
      assert.equal(await pageScroll(), 0);
      assert.ok(await s.script("const o = document.querySelector('.output-view'); return o.scrollTop > 0"), "the output scrolled to its end");

      for (let i = 0; i < 12; i++) await s.press(Keys.control, "n");
      await waitFor(async () => (await tabCount(s)) === 14, "fourteen tabs");
      const inView = () =>
        s.script(`const strip = document.querySelector('.tab-strip').getBoundingClientRect();
          const tab = document.querySelector('[role=tab][aria-selected=true]').getBoundingClientRect();
          return tab.left >= strip.left - 1 && tab.right <= strip.right + 1;`);
      await waitFor(inView, "the new tab in view");
      await s.script("document.querySelector('[role=tab]').click()"); // as the explorer would, without scrolling
      await waitFor(inView, "the first tab in view again");
    });
  });
});
