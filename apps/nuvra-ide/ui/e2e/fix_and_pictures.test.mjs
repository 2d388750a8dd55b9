// Words typed without Turkmen letters get a quick fix; a drawing is kept and shared as a
// picture. Run under an X server like the other window tests.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { EDITOR_PROBLEM, QUICK_FIX, WindowWork, editorText, shot, typeInEditor } from "./window.mjs";

const w = new WindowWork("pictures");
before(() => w.start());
after(() => w.end());

const PNG_SIGNATURE = "89504e470d0a1a0a";
// Width and height from a PNG's header.
const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

describe("a word typed without Turkmen letters", () => {
  it("gets a quick fix in the editor and in the Problems view", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openNewProgram('yaz "salam"'), async (s) => {
      await waitFor(() => s.find(EDITOR_PROBLEM), "the marker");
      await s.press(Keys.control, ".");
      const fix = await waitFor(
        () => s.script("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim()).join('|')", QUICK_FIX),
        "the quick fix",
      );
      assert.equal(fix, "«ýaz» diýjek bolduňmy?");
      await shot(s, "quick-fix-dark-tk.png");
      await s.press(Keys.enter);
      await waitFor(async () => (await editorText(s)) === 'ýaz "salam"', "the word replaced");
      await s.press(Keys.f5);
      const output = await waitFor(() => s.find(".program-output"), "the output", 30_000);
      assert.equal(await s.text(output), "salam");

      // The same suggestion under the problem, with a button that applies it.
      await s.press(Keys.control, "a");
      await typeInEditor(s, "goý ýaş = 9\nyaz yas");
      await waitFor(() => s.find(EDITOR_PROBLEM), "the marker");
      await s.click(".panel-tab:nth-child(2)");
      const hint = await waitFor(() => s.find(".did-you-mean"), "the suggestion under the problem");
      assert.match(await s.text(hint), /«ýaz» diýjek bolduňmy\?/);
      await shot(s, "did-you-mean-problems-dark-tk.png");
      await s.click(".did-you-mean button");
      await waitFor(async () => (await editorText(s)).endsWith("ýaz yas"), "the statement fixed");
    });
  });
});

describe("a drawing", () => {
  it("is saved as a PNG through the dialog and copied as an image", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openNewProgram(`reňk "gyzyl"${Keys.enter}öňe 100${Keys.enter}saga 90${Keys.enter}öňe 50`), async (s) => {
      await s.press(Keys.f5);
      await waitFor(() => s.find('img[alt="Nuvra çyzgysy"]'), "the drawing", 30_000);
      const picture = join(w.files, "cyzgy.png");
      w.answerDialogs(picture);
      await s.clickElement(await s.byText(".graphics-tools button", "PNG hökmünde sakla"));
      await waitFor(() => existsSync(picture), "the picture");
      const bytes = readFileSync(picture);
      assert.equal(bytes.subarray(0, 8).toString("hex"), PNG_SIGNATURE);
      // twice the drawing's own size: the view box of a 100 × 50 drawing with its margins
      const svg = await s.script("return decodeURIComponent(document.querySelector('img[alt=\"Nuvra çyzgysy\"]').src.split(',')[1])");
      const [, , width, height] = /viewBox="([^"]+)"/.exec(svg)[1].split(/\s+/).map(Number);
      assert.deepEqual(pngSize(bytes), [Math.ceil(width * 2), Math.ceil(height * 2)]);
      assert.deepEqual(w.asked().at(-1), { kind: "save", filter: "png", suggested: "nuvra-cyzgy.png", start: null });

      await s.clickElement(await s.byText(".graphics-tools button", "Göçür"));
      const copied = await waitFor(() => {
        try {
          const out = execFileSync("xclip", ["-selection", "clipboard", "-t", "image/png", "-o"], { timeout: 5000 });
          return out.length > 8 && out;
        } catch {
          return false;
        }
      }, "the image on the clipboard");
      assert.equal(copied.subarray(0, 8).toString("hex"), PNG_SIGNATURE);
      assert.deepEqual(pngSize(copied), pngSize(bytes));
    });
  });
});
