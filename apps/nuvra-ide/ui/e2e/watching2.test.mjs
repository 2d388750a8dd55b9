// Watching a program as a child meets it: a stop that is no failure, stopping points only where
// a statement runs, a run that belongs to its tab, a drawing that keeps still beside the
// variables, values written as in the program, what a call gave back, and the toolbar's
// controls in a narrow window. Run under an X server like the other window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { EDITOR, EDITOR_PROBLEM, WindowWork, clickGutter, editorHasKeyboard, lineNumberOf, notification, shot, typeProgram } from "./window.mjs";

const w = new WindowWork("watching2");
before(() => w.start());
after(() => w.end());

const COUNTING = "# sanamak\ngoý s = 0\ngaýtala 3\n    goý s = s + 1\ngutardy\n\nýaz s\n# soňy\n";
const FACTORIAL =
  "funksiýa faktorial(n)\n    eger n <= 1\n        gaýtar 1\n    gutardy\n    gaýtar n * faktorial(n - 1)\ngutardy\nýaz faktorial(3)\n";
const SPIRAL = 'reňk "gök"\ngoý a = 20\ngaýtala 6\n    öňe a\n    saga 90\n    goý a = a * 2\ngutardy\n';

const litLine = (s) => lineNumberOf(s, ".nuvra-step-line");
const stopLines = (s) =>
  s.script(
    `return [...document.querySelectorAll('.nuvra-stop-point')].map((dot) => {
       const middle = dot.getBoundingClientRect().top + dot.getBoundingClientRect().height / 2;
       const row = [...document.querySelectorAll('.cm-lineNumbers .cm-gutterElement')].find((r) => {
         const b = r.getBoundingClientRect();
         return b.top <= middle && middle < b.bottom;
       });
       return Number(row?.textContent ?? -1);
     })`,
  );
const runButton = (s) => s.script("return document.querySelector('.run-button span')?.textContent ?? ''");
const paused = async (s) => (await runButton(s)) === "Dowam et";
const ended = async (s) => (await runButton(s)) === "Işlet";
const panelView = (s) => s.script("return document.querySelector('.panel-tab[aria-selected=true]')?.textContent ?? ''");
const variable = (s, name) =>
  s.script(
    `const row = [...document.querySelectorAll('[role=table] tbody tr')].find((r) => r.cells[0].textContent === arguments[0]);
     return row ? row.cells[1].textContent : null;`,
    name,
  );
// The growing drawing as shown: its stage, and the turtle's size on screen in pixels.
const stage = (s) =>
  s.script(
    `const img = document.querySelector('img[alt="Nuvra çyzgysy"]');
     if (!img) return null;
     const svg = decodeURIComponent(img.src.split(',')[1]);
     const side = Number(/viewBox="[^ ]+ [^ ]+ ([^ ]+)/.exec(svg)[1]);
     const points = /points="([^"]+)"/.exec(svg);
     if (!points) return { side, turtle: 0, paths: (svg.match(/<path /g) ?? []).length };
     const [x1, y1, x2, y2] = points[1].split(' ').map(Number);
     const shown = Math.min(img.getBoundingClientRect().width, img.getBoundingClientRect().height);
     return { side, turtle: (Math.hypot(x1 - x2, y1 - y2) * shown) / side, paths: (svg.match(/<path /g) ?? []).length };`,
  );

// The window as it is, then in the other theme, in English, and in both, each in a picture;
// it goes back to the dark theme in Turkmen. The texts that differ must be the English ones.
async function inEveryLook(s, name, english) {
  const theme = async (want) => {
    await s.click(".preferences .icon-button");
    await waitFor(async () => (await s.script("return document.documentElement.dataset.theme")) === want, `the ${want} theme`);
  };
  const language = async (label, choice) => {
    await s.click(`[aria-label="${label}"]`);
    await s.clickElement(await s.byText("[role=radio]", choice));
    await s.click(".dialog-footer .primary");
  };
  await shot(s, `${name}-dark-tk.png`);
  await theme("light");
  await shot(s, `${name}-light-tk.png`);
  await language("Sazlamalar", "English");
  await waitFor(english, "the page in English");
  await shot(s, `${name}-light-en.png`);
  await theme("dark");
  await shot(s, `${name}-dark-en.png`);
  await language("Settings", "Türkmençe");
  await waitFor(async () => (await runButton(s)) !== "Continue", "the page in Turkmen again");
}

describe("watching a program, as a child meets it", () => {
  it("ends quietly when stopped while stepping: the view stays, no problem is marked", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("duruz.zh", COUNTING), async (s) => {
      for (let i = 0; i < 3; i++) await s.press(Keys.f10);
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 4, "paused in the loop");
      assert.equal(await panelView(s), "Üýtgeýänler");
      await s.press(Keys.shift, Keys.f5);
      await waitFor(() => ended(s), "the run ended");
      assert.equal(await panelView(s), "Üýtgeýänler"); // not Problems
      assert.equal(await variable(s, "s"), "0");
      assert.equal((await s.findAll(EDITOR_PROBLEM)).length, 0);
      assert.equal(await s.script("return document.querySelector('.count-badge').textContent"), "0");
      await s.click(".panel-tab:nth-child(1)");
      const end = await waitFor(() => s.find(".run-end.stopped"), "the stop in the neutral colour");
      assert.match(await s.text(end), /Programma duruzyldy/);
    });
  });

  it("sets stopping points only where a statement runs, and shows where one can go", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("duralga.zh", COUNTING), async (s) => {
      await clickGutter(s, 1); // the comment: on the first statement
      await waitFor(async () => (await stopLines(s)).join() === "2", "the dot moved to line 2");
      await clickGutter(s, 5); // `gutardy` and the blank line after it: on `ýaz s`
      await waitFor(async () => (await stopLines(s)).join() === "2,7", "the dot moved to line 7");
      await clickGutter(s, 8); // the last comment: nothing runs after it
      await waitFor(async () => /duralga goýup bolmaýar/.test(await notification(s)), "the reason");
      assert.deepEqual(await stopLines(s), [2, 7]);

      // A faint dot under the pointer beside a line that runs, none beside one that does not.
      const spots = await s.script(
        `return [...document.querySelectorAll('.cm-nuvra-stops .nuvra-stop-spot')].map((spot) => {
           const middle = spot.getBoundingClientRect().top + spot.getBoundingClientRect().height / 2;
           const row = [...document.querySelectorAll('.cm-lineNumbers .cm-gutterElement')].find((r) => {
             const b = r.getBoundingClientRect();
             return b.top <= middle && middle < b.bottom;
           });
           return Number(row?.textContent ?? -1);
         })`,
      );
      assert.deepEqual(spots, [3, 4]);
      const [x, y] = await s.script(
        `const row = [...document.querySelectorAll('.cm-lineNumbers .cm-gutterElement')].find((r) => r.textContent === '4');
         const stops = document.querySelector('.cm-nuvra-stops').getBoundingClientRect();
         const box = row.getBoundingClientRect();
         return [stops.left + stops.width / 2, box.top + box.height / 2];`,
      );
      await s.call("POST", "/actions", {
        actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y) }] }],
      });
      await waitFor(
        () => s.script("return [...document.querySelectorAll('.nuvra-stop-spot')].some((spot) => getComputedStyle(spot, '::before').opacity === '0.3')"),
        "the faint dot under the pointer",
      );
      await shot(s, "watching-stop-spot-dark-tk.png");

      // The statement under a dot taken away: the dot goes to the next that runs.
      await s.click(EDITOR);
      await s.press(Keys.control, Keys.home);
      for (let i = 0; i < 6; i++) await s.press(Keys.down);
      await s.press(Keys.shift, Keys.end);
      await s.press(Keys.backspace); // line 7, `ýaz s`, now empty; line 8 is a comment
      await waitFor(async () => (await stopLines(s)).join() === "2", "the dot of the emptied line gone");
    });
  });

  it("belongs to its tab: another tab's controls run that tab, and closing the tab stops its run", { timeout: 180_000 }, async () => {
    await w.withWindow(w.openProgram("birinji.zh", FACTORIAL), async (s) => {
      for (let i = 0; i < 3; i++) await s.press(Keys.f10);
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 5, "paused in the first call");
      assert.match(await s.text(await s.find(".status-bar")), /birinji\.zh\s*Garaşýar: setir 5/);
      assert.equal(await s.script("return document.querySelector('.tab.watched .tab-name')?.textContent"), "birinji.zh");

      await typeProgram(s, 'ýaz "ikinji"');
      const b = await s.script("return document.querySelector('.tab.active').dataset.key");
      assert.equal(await runButton(s), "Işleýär…"); // not A's "Continue"
      assert.equal(await litLine(s), 0); // A's line is not lit in B
      await s.press(Keys.f5);
      await waitFor(async () => /«birinji\.zh» ädimme-ädim işleýär/.test(await notification(s)), "told to stop A first");
      await s.press(Keys.f10);
      assert.match(await s.text(await s.find(".variables-view")), /birinji\.zh/); // A's values, named
      assert.equal(await variable(s, "n"), "3");

      await s.click(".tab.watched");
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 5, "A still paused where it was");
      await s.click('.tab-end.active .tab-close');
      await waitFor(() => ended(s), "the run stopped with its tab");
      assert.equal(await s.script("return document.querySelectorAll('.tab.watched').length"), 0);
      await s.click(`.tab[data-key="${b}"]`);
      await s.press(Keys.f5);
      await waitFor(async () => (await s.text(await s.find(".program-output"))) === "ikinji", "B runs");
    });
  });

  it("draws on a steady stage beside the variables, the turtle keeping its size and staying after the end", { timeout: 180_000 }, async () => {
    await w.withWindow(w.openProgram("spiral.zh", SPIRAL), async (s) => {
      await s.press(Keys.f10);
      const seen = [];
      for (let i = 0; i < 30; i++) {
        await s.press(Keys.f10);
        await waitFor(async () => (await paused(s)) || (await ended(s)), "the next step");
        if (await ended(s)) break; // the finished drawing comes into sight, as after any run
        assert.equal(await panelView(s), "Üýtgeýänler"); // no jump to the Drawing meanwhile
        const now = await stage(s);
        if (now) {
          seen.push(now);
          assert.equal((await s.findAll(".variables-split [role=table]")).length, 1, "the variables beside the drawing");
        }
      }
      const sides = seen.map((p) => p.side);
      // Never shrinks, and grows only by doubling, now and then.
      assert.ok(sides.every((side, i) => i === 0 || side === sides[i - 1] || side === 2 * sides[i - 1]), `${sides}`);
      assert.ok(new Set(sides).size <= sides.length / 3, `grows in steps: ${sides}`);
      const sizes = seen.map((p) => p.turtle);
      assert.ok(Math.min(...sizes) > 0.9 * Math.max(...sizes), `the turtle keeps its size: ${sizes}`);
      await shot(s, "watching-drawing-variables-dark-tk.png");

      assert.equal(await ended(s), true, "stepped to the end");
      assert.equal(await panelView(s), "Çyzgy");
      assert.ok((await stage(s)).turtle > 0, "the turtle stays after the end");
      // What is saved is the finished drawing, without the turtle.
      await s.click(".panel-tab:nth-child(3)");
      const file = join(w.files, "spiral.svg");
      w.answerDialogs(file);
      await s.clickElement(await s.byText(".graphics-tools button", "SVG sakla"));
      await waitFor(() => existsSync(file), "the saved drawing");
      const saved = readFileSync(file, "utf8");
      assert.match(saved, /<svg/);
      assert.doesNotMatch(saved, /polygon/);
      // One Copy for the picture in the drawing view; the output's is named for what it copies.
      assert.equal((await s.findAll('.panel-actions [aria-label="Göçür"]')).length, 0);
      assert.equal((await s.findAll('.panel-actions [aria-label="Göçür Netije"]')).length, 1);
    });
  });

  it("writes values as the program does, says what a call gave back, and gives the keyboard back after an answer", { timeout: 180_000 }, async () => {
    const asking = 'goý at = giriz("Näçe? ")\ngoý san1 = san(at)\ngoý sanaw = [at, san1]\nýaz at\n';
    await w.withWindow(w.openProgram("yazgy.zh", asking), async (s) => {
      await s.press(Keys.f10);
      await s.press(Keys.f10);
      await waitFor(() => s.find("#program-answer"), "the question");
      await s.type("#program-answer", `12${Keys.enter}`);
      await waitFor(async () => (await variable(s, "at")) === '"12"', "the text in quotes, back in the variables");
      await waitFor(() => editorHasKeyboard(s), "the keyboard back in the editor");
      await s.press(Keys.f10);
      await s.press(Keys.f10);
      await waitFor(async () => (await variable(s, "sanaw")) === '["12", 12]', "the array in brackets");
      assert.equal(await variable(s, "san1"), "12");
      const colours = await s.script(
        `return [...document.querySelectorAll('.variable-value')].map((c) => getComputedStyle(c).color)`,
      );
      assert.equal(new Set(colours).size, 3); // a text, a number and an array each in its colour
      await s.press(Keys.shift, Keys.f5);
      await waitFor(() => ended(s), "stopped");
    });

    await w.withWindow(w.openProgram("faktorial.zh", FACTORIAL.replace("ýaz faktorial(3)", "goý f = faktorial(3)\nýaz f")), async (s) => {
      await clickGutter(s, 3);
      await s.press(Keys.f5);
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 3, "paused in the deepest call");
      const calls = await s.script("return [...document.querySelectorAll('.call-list li strong')].map((c) => c.textContent)");
      assert.deepEqual(calls, ["faktorial(1)", "faktorial(2)", "faktorial(3)"]);
      // The calls are a list to read, not buttons.
      assert.equal(await s.script("return getComputedStyle(document.querySelector('.call-list li')).backgroundColor"), "rgba(0, 0, 0, 0)");
      await clickGutter(s, 3);
      await s.press(Keys.f10);
      const returned = await waitFor(async () => {
        const list = await s.findAll(".returned-list li");
        return list.length > 0 && (await s.text(list[0]));
      }, "what the deepest call gave back");
      assert.equal(returned, "faktorial(1) → 1");
      await shot(s, "watching-returned-dark-tk.png");
      await s.press(Keys.f5);
      await waitFor(() => ended(s), "the end");
    });
  });

  it("goes a step back and forth again through the same moments, asking nothing again", { timeout: 180_000 }, async () => {
    const program = 'goý at = giriz("Adyň? ")\ngoý s = 0\ngaýtala 3\n    goý s = s + 1\n    öňe 10\ngutardy\nýaz s\n';
    const moment = async (s) =>
      JSON.stringify([
        await litLine(s),
        await s.script("return [...document.querySelectorAll('[role=table] tbody tr')].map((r) => r.textContent)"),
        await s.script("return document.querySelector('.variables-drawing img')?.src.length ?? 0"),
      ]);
    const stepped = async (s, keys, what) => {
      const before = await s.script("return document.querySelector('.status-bar').textContent");
      await s.press(...keys);
      await waitFor(async () => (await paused(s)) && (await s.script("return document.querySelector('.status-bar').textContent")) !== before, what);
    };
    await w.withWindow(w.openProgram("yza.zh", program), async (s) => {
      await s.press(Keys.f10);
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 1, "paused before the question");
      await s.press(Keys.f10);
      await waitFor(() => s.find("#program-answer"), "the question");
      await s.type("#program-answer", `Aý${Keys.enter}`);
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 2, "paused after the answer");
      const forward = [await moment(s)];
      for (let i = 0; i < 6; i++) {
        await stepped(s, [Keys.f10], `step ${i + 1}`);
        forward.push(await moment(s));
      }
      assert.equal(await s.script("return document.querySelector('.top-bar [aria-label^=\"Bir ädim yza\"]').disabled"), false);
      await shot(s, "watching-step-back-before-dark-tk.png");
      for (let i = 1; i <= 3; i++) {
        await stepped(s, [Keys.shift, Keys.f10], `back ${i}`);
        assert.equal(await moment(s), forward[forward.length - 1 - i], `back ${i}`);
        assert.equal((await s.findAll("#program-answer")).length, 0); // asked nothing again
      }
      assert.equal(await variable(s, "at"), '"Aý"');
      await shot(s, "watching-step-back-dark-tk.png");
      await stepped(s, [Keys.f10], "forth again");
      assert.equal(await moment(s), forward[forward.length - 3]);
      await s.press(Keys.f5);
      await waitFor(() => ended(s), "the end");
      await s.click(".panel-tab:nth-child(1)");
      await waitFor(async () => (await s.text(await s.find(".program-output"))).endsWith("3"), "what Run prints");
    });
  });

  it("looks right in both themes and languages: a drawing beside the variables, what a call gave back, a step back", { timeout: 300_000 }, async () => {
    const text = (s, css) => s.script("return document.querySelector(arguments[0])?.textContent ?? ''", css);
    await w.withWindow(w.openProgram("spiral.zh", SPIRAL), async (s) => {
      for (let i = 0; i < 12; i++) await s.press(Keys.f10);
      await waitFor(async () => (await paused(s)) && (await s.findAll(".variables-split img")).length === 1, "the drawing beside the variables");
      await inEveryLook(s, "watching-drawing", async () => (await runButton(s)) === "Continue" && /Variables/.test(await text(s, ".panel-tab[aria-selected=true]")));
      await s.press(Keys.shift, Keys.f5);
      await waitFor(() => ended(s), "stopped");
    });
    await w.withWindow(w.openProgram("faktorial.zh", FACTORIAL.replace("ýaz faktorial(3)", "goý f = faktorial(3)\nýaz f")), async (s) => {
      await clickGutter(s, 8);
      await s.press(Keys.f5);
      await waitFor(async () => (await paused(s)) && (await s.findAll(".returned-list li")).length === 3, "the calls that came back");
      await inEveryLook(s, "watching-returned", async () => (await runButton(s)) === "Continue" && /Calls/.test(await text(s, ".variables-heading")));
      await s.press(Keys.f5);
      await waitFor(() => ended(s), "the end");
    });
    await w.withWindow(w.openProgram("yza.zh", SPIRAL), async (s) => {
      for (let i = 0; i < 8; i++) await s.press(Keys.f10);
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 5, "paused in the second round");
      await s.press(Keys.shift, Keys.f10);
      await waitFor(async () => (await paused(s)) && (await litLine(s)) === 4, "one step back");
      await inEveryLook(s, "watching-step-back", async () => {
        const back = await s.script("return document.querySelector('.top-bar button[aria-label^=\"Step back\"]')?.getAttribute('aria-label')");
        return back === "Step back · Shift+F10";
      });
      await s.press(Keys.shift, Keys.f5);
      await waitFor(() => ended(s), "stopped");
    });
  });

  it("keeps the toolbar's words, the slider's ends and value, and a filled Stop in a narrow window", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("dar.zh", COUNTING), async (s) => {
      await s.resize(1000, 760);
      await waitFor(async () => (await s.script("return window.innerWidth")) < 1100, "a narrow window");
      const shown = (text) =>
        s.script(`return [...document.querySelectorAll('.top-bar span, .top-bar output')].some((e) => e.textContent === arguments[0] && e.offsetWidth > 0)`, text);
      assert.equal(await shown("Ädimme-ädim"), true);
      assert.equal(await shown("Tizlik"), true);
      assert.equal(await s.script("return document.querySelectorAll('.speed .speed-end').length"), 2);
      await s.click(".speed input");
      await s.press(Keys.home);
      await waitFor(() => shown("1/sek"), "the slowest speed's value");
      await s.press(Keys.end);
      await waitFor(() => shown("Doly"), "full speed's value");
      assert.equal(await s.script("return document.querySelector('.stop-button svg').getAttribute('fill')"), "currentColor");
    });
  });
});
