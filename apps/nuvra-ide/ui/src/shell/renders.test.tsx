// @vitest-environment jsdom
// Which regions a change reaches: the whole window, mounted on the page's real stores, with the
// editor region standing in for the editor component (which needs a real web view) and driven
// as the editor's own callbacks drive the stores.
import { act, memo, type MouseEvent } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { App, type EditorRegion } from "./App";
import { createPage, type Page } from "./page";
import { countRenders, rendered } from "./renders";
import { useSelected } from "../state/store";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The editor region reads the active tab, as the real one does, and shows its text.
const editor: EditorRegion = {
  Area: memo(function EditorArea({ page }: { page: Page; onMenu(e: MouseEvent): void }) {
    rendered("EditorArea");
    const tab = useSelected([page.workbench], () => page.workbench.active());
    return <pre data-testid="editor">{tab?.content}</pre>;
  }),
  load: () => {},
};

let page: Page;
let root: Root;
let host: HTMLDivElement;

beforeEach(async () => {
  page = createPage();
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(<App page={page} editor={editor} />));
});

afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
});

// What one change re-renders, region by region.
async function rendersOf(change: () => void): Promise<Record<string, number>> {
  const counts = countRenders();
  await act(async () => change());
  return Object.fromEntries([...counts].sort(([a], [b]) => a.localeCompare(b)));
}

const typeKey = () => {
  const tab = page.workbench.active()!;
  page.workbench.change(tab.key, { content: `${tab.content}x` }); // as the editor reports a key
};

describe("which regions a change re-renders", () => {
  it("a caret move: the status bar and nothing else", async () => {
    expect(await rendersOf(() => page.caret.moved(3, 7))).toEqual({ StatusBar: 1 });
    expect(host.querySelector(".status-bar")!.textContent).toContain("3");
    expect(host.querySelector(".status-bar")!.textContent).toContain("7");
    expect(await rendersOf(() => page.caret.moved(3, 7))).toEqual({}); // the same place again
  });

  it("the first key in a saved program: the editor, and the tab strip for its unsaved dot", async () => {
    await act(async () => page.workbench.open({ id: "d1", path: "/tmp/salam.zh", name: "salam.zh", content: 'çap "Salam"\n' }));
    const dot = () => host.querySelector('[role=tab][title="/tmp/salam.zh"].modified');
    expect(dot()).toBeNull();
    expect(await rendersOf(typeKey)).toEqual({ EditorArea: 1, TabStrip: 1 });
    expect(dot()).not.toBeNull();
  });

  it.each([
    ["output", "output"],
    ["problems", "errors"],
    ["drawing", "graphics"],
    ["variables", "variables"],
  ] as const)("each later key: the editor only, with the %s view open", async (_name, view) => {
    await act(async () => page.panel.show(view));
    await act(async () => typeKey());
    expect(await rendersOf(typeKey)).toEqual({ EditorArea: 1 });
    expect(host.querySelector("[data-testid=editor]")!.textContent).toMatch(/xx$/);
  });

  it("a change a region shows still reaches it", async () => {
    expect(await rendersOf(() => page.panel.show("errors"))).toEqual({ OutputPanel: 1 });
    expect(await rendersOf(() => page.workbench.showExplorer(false))).toEqual({ ActivityBar: 1, App: 1 });
    expect(host.querySelector(".explorer")).toBeNull();
    const counts = await rendersOf(() => page.settings.change({ language: "en" }));
    expect(Object.keys(counts)).toEqual(expect.arrayContaining(["ActivityBar", "OutputPanel", "StatusBar", "TabStrip", "TopBar"]));
    expect(counts.App).toBeUndefined();
  });
});
