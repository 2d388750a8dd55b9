import { describe, expect, it } from "vitest";
import { doc } from "./testing";
import { START_EXAMPLE } from "../examples/examples";
import {
  activeAfterClose,
  baseName,
  blankTab,
  documentTab,
  exampleTab,
  isModified,
  isOpenAt,
  mergeStartup,
  openDocument,
  reusableExampleTab,
  shownRelative,
} from "./tabs";


describe("tabs", () => {
  it("start modified when blank or from an example, unmodified from a file", () => {
    expect(blankTab()).toMatchObject({ name: "taze.zh", content: "# Täze programma\n\n", saved: "" });
    expect(isModified(blankTab())).toBe(true);
    expect(isModified(exampleTab(START_EXAMPLE))).toBe(true);
    expect(isModified(documentTab(doc("a.zh")))).toBe(false);
  });

  it("open a file once: the same path activates its tab", () => {
    const first = openDocument([], doc("a.zh"));
    const again = openDocument(first.tabs, doc("a.zh"));
    expect(again.tabs).toHaveLength(1);
    expect(again.active).toBe(first.active);
    expect(again.added).toBe(false);
  });

  it("from start-up replace the untouched start tab, else come after edited work, never twice", () => {
    const start = [exampleTab(START_EXAMPLE)];
    const replaced = mergeStartup(start, [doc("a.zh"), doc("b.zh")], START_EXAMPLE.code)!;
    expect(replaced.tabs.map((t) => t.name)).toEqual(["a.zh", "b.zh"]);
    expect(replaced.active).toBe(replaced.tabs[0].key);

    const edited = [{ ...start[0], content: "ýaz 2" }];
    const appended = mergeStartup(edited, [doc("a.zh")], START_EXAMPLE.code)!;
    expect(appended.tabs.map((t) => t.name)).toEqual(["inedordul.zh", "a.zh"]);

    const withOpen = [...appended.tabs];
    const merged = mergeStartup(withOpen, [doc("a.zh"), doc("c.zh")], START_EXAMPLE.code)!;
    expect(merged.tabs.map((t) => t.name)).toEqual(["inedordul.zh", "a.zh", "c.zh"]);
    expect(merged.active).toBe(withOpen[1].key); // the tab already open for the first document
    expect(mergeStartup(start, [], START_EXAMPLE.code)).toBeNull();
  });

  it("closing the active tab activates the first remaining one", () => {
    const [a, b, c] = [blankTab(), blankTab(), blankTab()];
    expect(activeAfterClose([a, b], c.key, c.key)).toBe(a.key);
    expect(activeAfterClose([a, c], b.key, c.key)).toBe(c.key);
    expect(activeAfterClose([], a.key, a.key)).toBeNull();
  });

  it("mark the explorer entry of the open file at a separator only", () => {
    expect(isOpenAt("/w/sub/b.zh", "sub/b.zh")).toBe(true);
    expect(isOpenAt("/w/b.zh", "b.zh")).toBe(true);
    expect(isOpenAt("/w/ab.zh", "b.zh")).toBe(false);
    expect(isOpenAt(undefined, "b.zh")).toBe(false);
    expect(shownRelative("sub/b.zh")).toBe("sub / b.zh");
    expect(shownRelative("sub\\b.zh")).toBe("sub / b.zh");
    expect(baseName("/home/aman/a.zh")).toBe("a.zh");
    expect(baseName("C:\\a\\b.zh")).toBe("b.zh");
  });
});

describe("examples", () => {
  it("reuse their own untouched tab, not an edited one", () => {
    const start = exampleTab(START_EXAMPLE);
    expect(reusableExampleTab([start], START_EXAMPLE)).toBe(start);
    expect(reusableExampleTab([{ ...start, content: "x" }], START_EXAMPLE)).toBeUndefined();
    expect(reusableExampleTab([{ ...start, path: "/a/inedordul.zh" }], START_EXAMPLE)).toBeUndefined();
  });
});
