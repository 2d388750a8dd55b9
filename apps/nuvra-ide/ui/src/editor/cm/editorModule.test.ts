// @vitest-environment jsdom
import { undo } from "@codemirror/commands";
import { indentUnit } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { afterEach, describe, expect, it, vi } from "vitest";
import { openSearchPanel } from "@codemirror/search";
import { EditorView } from "@codemirror/view";
import type { EditorSettings, NuvraEditor } from "./editorModule";
import type { Diagnostic } from "../../host/types";
import { lintDiagnostics, pageFeatures, showProblems } from "./pageFeatures";
import { SETTINGS, editorWith, press, takeDownEditors, type } from "./testView";

afterEach(takeDownEditors);

describe("one editor state per tab", () => {
  it("keeps each tab's text, undo history and selection while another shows", () => {
    const changes: [string, string][] = [];
    const editor = editorWith({}, { onChange: (key, text) => changes.push([key, text]) });
    const { view } = editor;
    editor.show("a", "ýaz 1");
    view.dispatch({ selection: { anchor: 5 } });
    type(view, "2");
    editor.show("b", "öňe 100");
    view.dispatch({ selection: { anchor: 0 } });
    type(view, "x");
    editor.show("a", "not used: the tab has its state");
    expect(view.state.doc.toString()).toBe("ýaz 12");
    expect(view.state.selection.main.head).toBe(6);
    undo(view);
    expect(view.state.doc.toString()).toBe("ýaz 1");
    expect(undo(view)).toBe(false); // nothing of b's
    editor.show("b", "");
    expect(view.state.doc.toString()).toBe("xöňe 100");
    expect(changes).toEqual([
      ["a", "ýaz 12"],
      ["b", "xöňe 100"],
      ["a", "ýaz 1"],
    ]);
  });

  it("reports the cursor of the tab it shows, line and column from 1", () => {
    const cursors: [number, number][] = [];
    const editor = editorWith({}, { onCursor: (line, column) => cursors.push([line, column]) });
    editor.show("a", "eger a\n    ýaz 1");
    editor.view.dispatch({ selection: { anchor: 11 } });
    editor.show("b", "");
    editor.show("a", "");
    expect(cursors).toEqual([
      [1, 1],
      [2, 5],
      [1, 1],
      [2, 5],
    ]);
  });

  it("gives a tab shown again the settings changed meanwhile", () => {
    const editor = editorWith({ tabSize: 4, autoIndent: true });
    editor.show("a", "gaýtala 2");
    editor.show("b", "");
    editor.setSettings({ ...SETTINGS, tabSize: 2, autoIndent: true });
    editor.show("a", "");
    const { state } = editor.view;
    expect([state.tabSize, state.facet(indentUnit)]).toEqual([2, "  "]);
  });

  it("holds no state for a closed tab, and shows nothing when the shown one closes", () => {
    const changes: string[] = [];
    const editor = editorWith({}, { onChange: (key) => changes.push(key) });
    editor.show("a", "a");
    editor.show("b", "b");
    editor.release("a");
    expect(editor.tabKeys()).toEqual(["b"]);
    editor.release("b");
    expect([editor.tabKeys(), editor.shownKey, editor.view.state.doc.toString(), editor.view.state.readOnly]).toEqual([[], null, "", true]);
    editor.show("a", "new text");
    expect(editor.view.state.doc.toString()).toBe("new text"); // a tab of that key opened anew
    type(editor.view, "!");
    expect(changes).toEqual(["a"]);
  });

  it("keeps nothing beside the editor: two editors hold their own tabs of the same key", () => {
    const one = editorWith();
    const two = editorWith({ theme: "light" });
    one.show("a", "bir");
    two.show("a", "iki");
    one.release("a");
    expect(two.tabKeys()).toEqual(["a"]);
    expect(two.view.state.doc.toString()).toBe("iki");
  });
});

describe("settings", () => {
  const lineNumbersShown = (editor: NuvraEditor) => editor.view.dom.querySelector(".cm-lineNumbers") !== null;
  const wraps = (editor: NuvraEditor) => editor.view.contentDOM.classList.contains("cm-lineWrapping");
  const indentsOnEnter = (editor: NuvraEditor) => {
    editor.view.dispatch({ changes: { from: 0, to: editor.view.state.doc.length, insert: "eger a" }, selection: { anchor: 6 } });
    press(editor.view, "Enter");
    return editor.view.state.doc.toString() === "eger a\n    ";
  };
  const dark = (editor: NuvraEditor) => editor.view.state.facet(EditorView.darkTheme);

  it.each<[string, Partial<EditorSettings>, (e: NuvraEditor) => unknown, unknown, unknown]>([
    ["line numbers", { lineNumbers: false }, lineNumbersShown, true, false],
    ["word wrap", { wordWrap: true }, wraps, false, true],
    ["automatic indentation", { autoIndent: false }, indentsOnEnter, true, false],
    ["tab size", { tabSize: 8 }, (e) => e.view.state.tabSize, 4, 8],
    ["theme", { theme: "light" }, dark, true, false],
    ["font size", { fontSize: 22 }, () => [...document.querySelectorAll("style")].some((s) => s.textContent!.includes("font-size: 22px")), false, true],
  ])("%s change in place", (_name, change, read, before, after) => {
    const editor = editorWith();
    editor.show("a", "");
    expect(read(editor)).toEqual(before);
    editor.setSettings({ ...SETTINGS, ...change });
    expect(read(editor)).toEqual(after);
  });

  it("names the text area for screen readers, in every tab", () => {
    const editor = editorWith();
    editor.show("a", "");
    editor.setLabel("salam.zh");
    editor.show("b", "");
    expect(editor.view.contentDOM.getAttribute("aria-label")).toBe("salam.zh");
  });
});

describe("a closed tab", () => {
  // The engine's collector, reached the way the engine offers it to a test.
  setFlagsFromString("--expose-gc");
  const collect = runInNewContext("gc") as () => void;
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("leaves nothing behind: its state is collected, whether it showed last or not", async () => {
    const editor = editorWith();
    const refs: WeakRef<EditorState>[] = [];
    for (const key of ["a", "b", "c"]) {
      editor.show(key, `${key} `.repeat(1000));
      type(editor.view, "x");
      refs.push(new WeakRef(editor.view.state));
    }
    editor.show("d", "");
    editor.release("a"); // one kept while another showed
    editor.show("c", "");
    editor.release("c"); // the one showing
    await settled();
    collect();
    await settled();
    collect();
    expect(refs.map((r) => r.deref() === undefined)).toEqual([true, false, true]);
  });

  it("leaves no listener, timer or element behind, with its search box, list of words and fix menu open", { timeout: 30_000 }, () => {
    // The page's listeners on the window and the document, counted as they come and go.
    let listening = 0;
    const restore = [window, document].map((target) => {
      const { addEventListener: add, removeEventListener: remove } = target;
      const seen = new Set<unknown>();
      target.addEventListener = function (this: EventTarget, kind: string, listener: unknown, options?: unknown) {
        if (!seen.has(listener)) listening++;
        seen.add(listener);
        return add.call(this, kind, listener as EventListener, options as AddEventListenerOptions);
      } as typeof add;
      target.removeEventListener = function (this: EventTarget, kind: string, listener: unknown, options?: unknown) {
        if (seen.delete(listener)) listening--;
        return remove.call(this, kind, listener as EventListener, options as EventListenerOptions);
      } as typeof remove;
      return () => Object.assign(target, { addEventListener: add, removeEventListener: remove });
    });
    vi.useFakeTimers();
    try {
      const editor = editorWith({}, { extensions: pageFeatures(() => ({ toggle() {}, moved() {}, refused() {} })) });
      const { view } = editor;
      editor.show("kept", "ýaz 1");
      const now = () => {
        vi.advanceTimersByTime(1000); // what the editor does a moment after a change, done
        return { listening, timers: vi.getTimerCount(), elements: document.body.querySelectorAll("*").length };
      };
      const before = now();
      for (let i = 0; i < 10; i++) {
        editor.show(`tab ${i}`, `yaz ${i}\n`);
        view.dispatch(showProblemsFor(view));
        openSearchPanel(view);
        view.focus();
        view.dispatch({ selection: { anchor: view.state.doc.length } });
        type(view, "gaý");
        vi.advanceTimersByTime(50); // the list of words comes
        view.dispatch({ selection: { anchor: 1 } });
        press(view, ".", { ctrlKey: true });
        editor.show("kept", "");
        editor.release(`tab ${i}`);
      }
      expect(view.dom.querySelector(".cm-search, .cm-tooltip-autocomplete, .cm-nuvra-fixes")).toBeNull();
      expect(now()).toEqual(before);
    } finally {
      vi.useRealTimers();
      restore.forEach((undo) => undo());
    }
  });
});

// The problem of "yaz" for the word it may have meant, as the page gives it.
function showProblemsFor(view: EditorView) {
  const yaz = { line: 1, column: 1, code: "E102", message: "Näbelli buýruk", suggestion: "", original_message: "Unknown statement yaz" };
  return showProblems(view.state, lintDiagnostics([yaz as Diagnostic], view.state.doc, (word) => word));
}
