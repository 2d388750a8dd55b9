import { describe, expect, it } from "vitest";
import type { HostDocument } from "../host/types";
import { EXAMPLES, START_EXAMPLE, badgeNumber, isDrawing, preview } from "../examples/examples";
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
import { resolveUnsaved, saveTab, type UnsavedAnswer } from "./saving";

const doc = (name: string, content = "ýaz 1\n", id = `file-${name}`): HostDocument => ({ id, name, path: `/home/aman/${name}`, content });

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
  it("are the fifteen, the sixth opening at start", () => {
    expect(EXAMPLES.map((e) => e.id)).toEqual([
      "salam", "hasap", "uytgeyan", "sert", "gaytala", "inedordul", "ucburc", "nagyş",
      "tanyslyk", "kalkulyator", "tekst", "massiw", "funksiya", "faktorial", "massiw-jem",
    ]);
    expect(EXAMPLES[5]).toBe(START_EXAMPLE);
    expect(EXAMPLES.filter(isDrawing).map((e) => e.id)).toEqual(["inedordul", "ucburc", "nagyş"]);
    for (const e of EXAMPLES) expect(e.code.endsWith("\n") && !e.code.endsWith("\n\n"), e.id).toBe(true);
    expect(exampleTab(EXAMPLES[7]).name).toBe("nagyş.zh");
    expect(badgeNumber(0)).toBe("01");
    expect(badgeNumber(14)).toBe("15");
  });

  it("preview the first three lines that are neither empty nor comments", () => {
    expect(preview(EXAMPLES[0].code)).toBe('ýaz "Salam, dünýä!"\nýaz "Men Nuvra bilen öwrenýärin."');
    expect(preview(EXAMPLES[8].code)).toBe('goý at = giriz("Adyň: ")\nýaz "Salam, " + at + "!"');
    expect(preview(EXAMPLES[5].code)).toBe('reňk "gök"\ngaýtala 4\n    öňe 100');
  });

  it("reuse their own untouched tab, not an edited one", () => {
    const start = exampleTab(START_EXAMPLE);
    expect(reusableExampleTab([start], START_EXAMPLE)).toBe(start);
    expect(reusableExampleTab([{ ...start, content: "x" }], START_EXAMPLE)).toBeUndefined();
    expect(reusableExampleTab([{ ...start, path: "/a/inedordul.zh" }], START_EXAMPLE)).toBeUndefined();
  });
});

describe("saving", () => {
  const recording = (answers: Record<string, unknown>) => {
    const calls: [string, object | undefined][] = [];
    const invoke = async <T,>(command: string, args?: object) => {
      calls.push([command, args]);
      if (answers[command] instanceof Error) throw answers[command];
      return answers[command] as T;
    };
    return { calls, invoke };
  };

  it("asks for a name only for a new tab or when asked to", async () => {
    const opened = documentTab(doc("a.zh"));
    const plain = recording({ save_file: null });
    expect(await saveTab(plain.invoke, { ...opened, content: "ýaz 2" }, false)).toEqual({ saved: "ýaz 2" });
    expect(plain.calls).toEqual([["save_file", { id: "file-a.zh", content: "ýaz 2" }]]);

    const renamed = recording({ save_as: doc("b.zh", "ýaz 2", "file-9"), close_file: null });
    expect(await saveTab(renamed.invoke, { ...opened, content: "ýaz 2" }, true)).toEqual({
      name: "b.zh", path: "/home/aman/b.zh", fileId: "file-9", saved: "ýaz 2",
    });
    expect(renamed.calls).toEqual([
      ["save_as", { name: "a.zh", content: "ýaz 2", currentId: "file-a.zh" }],
      ["close_file", { id: "file-a.zh" }],
    ]);

    const cancelled = recording({ save_as: null });
    expect(await saveTab(cancelled.invoke, blankTab(), false)).toBeNull();
    expect(cancelled.calls[0][1]).toMatchObject({ currentId: null });
  });

  it("lets a modified tab go only when discarded or saved unchanged", async () => {
    const tab = blankTab();
    const resolution = (answer: UnsavedAnswer, saved = true, contentAfter = tab.content, pending = false) => ({
      questionPending: () => pending,
      ask: async () => answer,
      save: async () => saved,
      contentNow: () => contentAfter,
    });
    expect(await resolveUnsaved(documentTab(doc("a.zh")), resolution("cancel"))).toBe(true);
    expect(await resolveUnsaved(tab, resolution("cancel"))).toBe(false);
    expect(await resolveUnsaved(tab, resolution("discard"))).toBe(true);
    expect(await resolveUnsaved(tab, resolution("save"))).toBe(true);
    expect(await resolveUnsaved(tab, resolution("save", false))).toBe(false);
    expect(await resolveUnsaved(tab, resolution("save", true, "typed while saving"))).toBe(false);
    expect(await resolveUnsaved(tab, resolution("discard", true, tab.content, true))).toBe(false);
  });
});
