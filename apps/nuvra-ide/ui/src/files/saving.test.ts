import { describe, expect, it } from "vitest";
import { resolveUnsaved, saveTab, type UnsavedAnswer } from "./saving";
import { blankTab, documentTab } from "./tabs";
import { doc } from "./testing";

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
