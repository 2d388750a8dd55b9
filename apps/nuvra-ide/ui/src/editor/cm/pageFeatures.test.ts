// @vitest-environment jsdom
import { forEachDiagnostic } from "@codemirror/lint";
import { Text } from "@codemirror/state";
import { afterEach, describe, expect, it } from "vitest";
import type { Diagnostic } from "../../host/types";
import {
  diagnosticRange,
  lintDiagnostics,
  pageFeatures,
  setStepLine,
  setStopLines,
  setWatched,
  showProblems,
  stopLinesOf,
  type StopHooks,
} from "./pageFeatures";
import { editorWith, press, takeDownEditors, type } from "./testView";

afterEach(takeDownEditors);

const problem = (line: number, column: number, code = "E100", original = "Unexpected token"): Diagnostic =>
  ({ line, column, code, message: "Garaşylmadyk nyşan", suggestion: "Setiri barla", original_message: original }) as Diagnostic;

function withFeatures(text: string) {
  const calls: { toggled: number[]; moved: number[][]; refused: number } = { toggled: [], moved: [], refused: 0 };
  const hooks: StopHooks = {
    toggle: (line) => calls.toggled.push(line),
    moved: (lines) => calls.moved.push(lines),
    refused: () => calls.refused++,
  };
  const editor = editorWith({}, { extensions: pageFeatures(() => hooks) });
  editor.show("tab", text);
  return { view: editor.view, calls };
}

describe("problems in the editor", () => {
  it.each([
    ["inside a line", "ýaz 1 +", problem(1, 7), [6, 7]],
    ["at the end of a line: none wide, kept on it", "ýaz 1 +\nýaz 2", problem(1, 8), [7, 7]],
    ["past the end of a line", "ýaz 1", problem(1, 40), [5, 5]],
    ["past the last line: on the last", "ýaz 1\nýaz", problem(9, 2), [7, 8]],
  ])("are one character wide and kept inside the text: %s", (_case, text, d, [from, to]) => {
    expect(diagnosticRange(d, Text.of(text.split("\n")))).toEqual({ from, to });
  });

  it("carry the three-line message and the words the child may have meant as fixes", () => {
    const { view } = withFeatures('yaz "salam"');
    const list = lintDiagnostics([problem(1, 1, "E102", "Unknown statement yaz")], view.state.doc, (w) => `«${w}»?`);
    expect(list[0].message).toBe("Garaşylmadyk nyşan\nSetiri barla\nUnknown statement yaz");
    expect(list[0].actions?.map((a) => a.name)).toEqual(["«ýaz»?"]);
    view.dispatch(showProblems(view.state, list));
    const shown: string[] = [];
    forEachDiagnostic(view.state, (d) => shown.push(d.source ?? ""));
    expect(shown).toEqual(["E102"]);
    list[0].actions![0].apply(view, 0, 1);
    expect(view.state.doc.toString()).toBe('ýaz "salam"');
  });

  it("open their fixes as a menu with Ctrl+. at the cursor", () => {
    const { view } = withFeatures('yaz "salam"');
    view.dispatch(showProblems(view.state, lintDiagnostics([problem(1, 1, "E102", "Unknown statement yaz")], view.state.doc, (w) => w)));
    view.dispatch({ selection: { anchor: 1 } });
    expect(press(view, ".", { ctrlKey: true })).toBe(true);
    const items = [...view.dom.querySelectorAll(".cm-nuvra-fixes [role=menuitem]")].map((e) => e.textContent);
    expect(items).toEqual(["ýaz"]);
    // Under its heading in the child's language.
    expect(view.dom.querySelector(".cm-nuvra-fixes-heading")?.textContent).toBe("Çalt düzediş");
  });

  it("show a light bulb on the cursor's line while it has a fix, which opens the fixes", () => {
    const { view } = withFeatures('yaz "salam"\nýaz 1 +\nýaz 2');
    const fixable = problem(1, 1, "E102", "Unknown statement yaz");
    view.dispatch(showProblems(view.state, lintDiagnostics([fixable, problem(2, 7)], view.state.doc, (w) => w)));
    const bulbs = () => [...view.dom.querySelectorAll(".cm-nuvra-line-bulb")].map((b) => [view.posAtDOM(b), b.getAttribute("title")]);
    const cursorOn = (line: number) => view.dispatch({ selection: { anchor: view.state.doc.line(line).to } });
    const cases: [string, () => void, unknown[]][] = [
      ["a fixable line, the cursor at its end", () => cursorOn(1), [[0, "Çalt düzediş"]]],
      ["a problem without a fix", () => cursorOn(2), []],
      ["a line without a problem", () => cursorOn(3), []],
      ["the fixable line again", () => cursorOn(1), [[0, "Çalt düzediş"]]],
      ["the fix taken", () => view.dispatch(showProblems(view.state, [])), []],
    ];
    const seen = cases.map(([name, act]) => (act(), [name, bulbs()]));
    expect(seen).toEqual(cases.map(([name, , want]) => [name, want]));

    view.dispatch(showProblems(view.state, lintDiagnostics([fixable], view.state.doc, (w) => w)));
    cursorOn(1);
    view.dom.querySelector(".cm-nuvra-line-bulb")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect([...view.dom.querySelectorAll(".cm-nuvra-fixes [role=menuitem]")].map((e) => e.textContent)).toEqual(["ýaz"]);
  });
});

describe("stopping points", () => {
  it("move with their lines as the text changes, and are reported", () => {
    const { view, calls } = withFeatures("ýaz 1\nýaz 2\nýaz 3");
    view.dispatch({ effects: setStopLines.of([2, 3, 9]) });
    expect(stopLinesOf(view.state)).toEqual([2, 3]);
    view.dispatch({ changes: { from: 0, insert: "\n" } });
    expect(stopLinesOf(view.state)).toEqual([3, 4]);
    expect(calls.moved).toEqual([[3, 4]]);
    type(view, "x"); // on the first line: nothing moves
    expect(calls.moved).toHaveLength(1);
  });

  it("go on the next line that runs, never on one that cannot", () => {
    const program = "# sana\n\nfunksiýa f(n)\n  gaýtar n\ngutardy\neger 1 > 0\n  ýaz f(1)\nbolmasa\n  ýaz 2\ngutardy\n# soň\n";
    const { view, calls } = withFeatures(program);
    const at = (line: number) => {
      view.dispatch({ selection: { anchor: view.state.doc.line(line).from } });
      press(view, "F9");
    };
    for (const line of [1, 2, 3, 4, 5, 6, 7, 8]) at(line);
    expect(calls.toggled).toEqual([4, 4, 4, 4, 6, 6, 7, 9]);
    for (const line of [10, 11, 12]) at(line);
    expect(calls.refused).toBe(3);
    // One already on its line is taken away there, and none is set where one already waits.
    view.dispatch({ effects: setStopLines.of([2, 4]) });
    at(2);
    at(3);
    expect(calls.toggled.slice(8)).toEqual([2]);
  });

  it("leave a line that no longer runs for the next that does", () => {
    const { view, calls } = withFeatures("ýaz 1\nýaz 2\nýaz 3");
    view.dispatch({ effects: setStopLines.of([2]) });
    const line = view.state.doc.line(2);
    view.dispatch({ changes: { from: line.from, to: line.to } });
    expect(calls.moved).toEqual([[3]]);
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: "ýaz 1\n# soň" } });
    expect(calls.moved.at(-1)).toEqual([]);
  });

  it("are asked for on the cursor's line with F9", () => {
    const { view, calls } = withFeatures("ýaz 1\nýaz 2");
    view.dispatch({ selection: { anchor: 8 } });
    expect(press(view, "F9")).toBe(true);
    expect(calls.toggled).toEqual([2]);
  });
});

describe("a watched run", () => {
  it("lights its line and keeps the program as it is, saying why when the child types", () => {
    const { view } = withFeatures("ýaz 1\nýaz 2");
    view.dispatch({ effects: [setStepLine.of(2), setWatched.of("Programma işleýär")] });
    expect(view.state.readOnly).toBe(true);
    expect(view.contentDOM.querySelectorAll(".nuvra-step-line")).toHaveLength(1);
    view.contentDOM.dispatchEvent(new InputEvent("beforeinput", { inputType: "insertText", data: "x", bubbles: true }));
    expect(view.dom.querySelector(".cm-nuvra-read-only")?.textContent).toBe("Programma işleýär");
    view.dispatch({ effects: [setStepLine.of(0), setWatched.of(null)] });
    expect(view.dom.querySelector(".cm-nuvra-read-only")).toBeNull();
    expect(view.state.readOnly).toBe(false);
    expect(view.contentDOM.querySelectorAll(".nuvra-step-line")).toHaveLength(0);
  });
});

describe("indentation guides", () => {
  it("mark each indentation step of a line, and follow the text", () => {
    const { view } = withFeatures("gaýtala 2\n    gaýtala 3\n        öňe 1\nýaz 1");
    const columns = () => [...view.contentDOM.querySelectorAll(".cm-nuvra-guide")].map((e) => e.getAttribute("data-column"));
    expect(columns()).toEqual(["0", "0", "4"]);
    view.dispatch({ changes: { from: view.state.doc.line(4).from, insert: "    " } });
    expect(columns()).toEqual(["0", "0", "4", "0"]);
  });
});

describe("the margin beside the text", () => {
  const gutters = (text: string) => {
    const { view } = withFeatures(text);
    return { view, order: [...view.dom.querySelectorAll(".cm-gutter")].map((g) => g.className.replace("cm-gutter", "").trim()) };
  };

  it("has the stopping points, then the line numbers, then the fold marks", () => {
    expect(gutters("gaýtala 2\n    ýaz 1\ngutardy").order).toEqual(["cm-nuvra-stops", "cm-lineNumbers", "cm-foldGutter"]);
  });

  it.each([
    ["an empty last line", "ýaz 1\n", ["2"]],
    ["a last line with text", "ýaz 1\nýaz 2", []],
    ["one empty line", "", []],
  ])("dims the last line's number only while that line is empty: %s", (_case, text, dimmed) => {
    const { view } = gutters(text);
    expect([...view.dom.querySelectorAll(".cm-lineNumbers .cm-nuvra-final-empty")].map((e) => e.textContent)).toEqual(dimmed);
  });

  it("names the fold marks in the child's language", () => {
    const { view } = gutters("gaýtala 2\n    ýaz 1\ngutardy");
    expect([...view.dom.querySelectorAll(".cm-foldGutter .cm-gutterElement:not([style*=hidden]) [title]")].map((e) => e.getAttribute("title"))).toEqual(["Setirleri ýygna"]);
  });

  it("marks the lines with problems at the editor's right edge, and takes the marks away with them", async () => {
    const { view } = withFeatures("ýaz 1 +\nýaz 2\nýaz 3 +\n");
    const frame = () => new Promise((done) => requestAnimationFrame(done));
    const marks = async () => (await frame(), view.dom.querySelectorAll(".cm-nuvra-ruler > div").length);
    view.dispatch(showProblems(view.state, lintDiagnostics([problem(1, 7), problem(3, 7), problem(3, 8)], view.state.doc, (w) => w)));
    expect(await marks()).toBe(2); // one a line
    view.dispatch(showProblems(view.state, []));
    expect(await marks()).toBe(0);
  });
});
