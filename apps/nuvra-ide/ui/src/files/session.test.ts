import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HostDocument, KeptSession } from "../host/types";
import { SessionKeeper, stripOf, tabsOfSession, type Strip } from "./session";
import { blankTab, documentTab, type Tab } from "./tabs";

const doc = (name: string): HostDocument => ({ id: `file-${name}`, name, path: `/home/aman/${name}`, content: "ýaz 1\n" });

// What the program answers for a kept strip: the same tabs, in its own key names.
const keptOf = (strip: Strip): KeptSession => ({
  tabs: strip.tabs.map(({ key, name, content, saved, fileId, path, stopLines, readOnly }) => ({
    key, name, content, saved, file_id: fileId, path, stop_lines: [...stopLines], ...(readOnly ? { read_only: readOnly } : {}),
  })),
  active: strip.active,
});

describe("the kept strip", () => {
  it("comes back as the same tabs, the same active one and the same stopping points", () => {
    const handedIn: Tab = { key: "work-1", name: "Aýna · sana.zh", content: "ýaz 4", saved: "ýaz 4", readOnly: true };
    const tabs: Tab[] = [blankTab(), { ...documentTab(doc("a.zh")), content: "ýaz 2\n" }, documentTab(doc("b.zh")), handedIn];
    const lines = new Map([[tabs[1].key, [2, 5]]]);
    const strip = stripOf(tabs, tabs[2].key, (key) => lines.get(key) ?? []);
    const back = tabsOfSession(keptOf(strip));
    expect(back.tabs).toEqual(tabs);
    expect(back.active).toBe(tabs[2].key);
    expect(back.stopLines).toEqual(lines);
    // no active key kept: the first tab is the active one, as the page shows it
    expect(stripOf(tabs, null, () => []).active).toBe(tabs[0].key);
  });
});

describe("the session keeper", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("sends a change of the strip at once, typing a second after it stops, and nothing that was sent", async () => {
    const sent: Strip[] = [];
    const keeper = new SessionKeeper(async (strip) => void sent.push(strip));
    const a = blankTab();
    const b = documentTab(doc("b.zh"));
    const strip = (tabs: Tab[], active: string) => stripOf(tabs, active, () => []);

    keeper.changed(strip([a], a.key));
    expect(sent).toHaveLength(1);
    // opened, switched, saved: each at once
    const changes = [
      strip([a, b], b.key),
      strip([a, b], a.key),
      strip([a, { ...b, saved: "ýaz 2\n", content: "ýaz 2\n" }], a.key),
    ];
    for (const change of changes) keeper.changed(change);
    expect(sent.slice(1)).toEqual(changes);

    // typing: a second after the last key
    const typed = (content: string) => strip([{ ...a, content }, { ...b, saved: "ýaz 2\n", content: "ýaz 2\n" }], a.key);
    keeper.changed(typed("x"));
    await vi.advanceTimersByTimeAsync(900);
    keeper.changed(typed("xy"));
    await vi.advanceTimersByTimeAsync(900);
    expect(sent).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(100);
    expect(sent.at(-1)?.tabs[0].content).toBe("xy");

    // the same strip again sends nothing; a flush sends waiting typing at once
    keeper.changed(typed("xy"));
    keeper.flush();
    expect(sent).toHaveLength(5);
    keeper.changed(typed("xyz"));
    keeper.flush();
    expect(sent.at(-1)?.tabs[0].content).toBe("xyz");
    await vi.advanceTimersByTimeAsync(2000);
    expect(sent).toHaveLength(6);
  });
});
