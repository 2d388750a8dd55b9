// Printing a program: one page with its name, its code with line numbers, the last run's output
// and its drawing, through the window's own printing. The test build prints into a PDF in place
// of the system's dialog; the page is rendered to a picture and looked at.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { Keys, waitFor } from "./webdriver.mjs";
import { WindowWork, artefacts, editorText } from "./window.mjs";

const w = new WindowWork("print");
before(() => w.start());
after(() => w.end());

const DRAWING = 'ýaz "salam çyzgy"\nreňk "gyzyl"\nöňe 120\nsaga 90\nöňe 120\n';

// The page as pixels: a PPM's width, height and RGB bytes.
function renderPage(pdf, png) {
  execFileSync("pdftoppm", ["-png", "-r", "60", "-singlefile", pdf, png.replace(/\.png$/, "")]);
  const ppm = execFileSync("pdftoppm", ["-r", "60", "-singlefile", pdf]);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString("latin1", 0, 40));
  return { width: Number(header[1]), height: Number(header[2]), rgb: ppm.subarray(header[0].length) };
}

describe("printing a program", () => {
  it("prints one page with the code, the output and the drawing, and leaves the program as it was", { timeout: 120_000 }, async () => {
    await w.withWindow(w.openProgram("çyzgy.zh", DRAWING), async (s) => {
      await s.press(Keys.f5);
      await waitFor(
        async () => {
          await s.click(".panel-tab:nth-child(1)");
          return s.find(".run-end");
        },
        "the run to end",
        30_000,
      );
      await s.press(Keys.control, "p");
      const pdf = join(w.dialogs, "printed.pdf");
      let size = -1;
      await waitFor(
        () => {
          const now = existsSync(pdf) ? statSync(pdf).size : -1;
          const settled = now > 0 && now === size;
          size = now;
          return settled;
        },
        "the printed PDF",
        30_000,
      );
      assert.deepEqual(w.asked().at(-1), { kind: "print" });
      assert.equal(await editorText(s), DRAWING);
      assert.equal(await s.script("return document.querySelector('.print-sheet')"), null, "the sheet is taken away");

      const text = execFileSync("pdftotext", ["-layout", pdf, "-"]).toString();
      assert.equal((text.match(/\f/g) ?? []).length, 1, "one page");
      assert.match(text, /çyzgy\.zh/);
      assert.match(text, /1\s+ýaz "salam çyzgy"/);
      assert.match(text, /5\s+öňe 120/);
      assert.match(text, /Netije[\s\S]*salam çyzgy/);
      assert.match(text, /Çyzgy/);

      // The drawing's red lines are on the page.
      const page = renderPage(pdf, join(artefacts, "printed-page.png"));
      let red = 0;
      for (let i = 0; i < page.rgb.length; i += 3) {
        const [r, g, b] = [page.rgb[i], page.rgb[i + 1], page.rgb[i + 2]];
        if (r > 170 && g < 90 && b < 90) red++;
      }
      assert.ok(red > 60, `red pixels of the drawing: ${red}`);
      assert.ok(readFileSync(join(artefacts, "printed-page.png")).length > 0);
    });
  });
});
