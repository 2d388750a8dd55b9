import { describe, expect, it } from "vitest";
import { TEXTS } from "../i18n/texts";
import { changedLines, HistoryStore, outcomeWords, turkmenOrdinal, type SnapshotInfo } from "./history";

const snapshot = (change: Partial<SnapshotInfo>): SnapshotInfo => ({
  id: 1,
  at: 0,
  ending: "output",
  code: "",
  line: 0,
  budget: "",
  checks: null,
  bytes: 0,
  ...change,
});

describe("the words of a run's end", () => {
  it("reads Turkmen ordinals as they are spoken", () => {
    const cases: [number, string][] = [
      [1, "1-nji"], [4, "4-nji"], [6, "6-njy"], [9, "9-njy"], [10, "10-njy"], [20, "20-nji"],
      [30, "30-njy"], [40, "40-njy"], [50, "50-nji"], [90, "90-njy"], [100, "100-nji"], [1000, "1000-nji"],
      [106, "106-njy"], [1_000_000, "1000000-njy"],
    ];
    for (const [n, text] of cases) expect(turkmenOrdinal(n), String(n)).toBe(text);
  });

  it("say how each run ended, in both languages", () => {
    const cases: [Partial<SnapshotInfo>, string, string][] = [
      [{ ending: "output" }, "işledi", "ran"],
      [{ ending: "finished" }, "işledi", "ran"],
      [{ ending: "diagnostic", code: "E210", line: 4 }, "ýalňyşlyk E210, 4-nji setir", "error E210 at line 4"],
      [{ ending: "stopped" }, "duruzyldy", "stopped"],
      [{ ending: "budget", code: "E305", line: 6, budget: "instructions" }, "çäge ýetdi E305, 6-njy setir", "limit E305 reached at line 6"],
      [{ ending: "output", checks: true }, "işledi · barlaglardan geçdi", "ran · checks passed"],
    ];
    for (const [change, tk, en] of cases) {
      expect(outcomeWords(snapshot(change), TEXTS.tk, "tk")).toBe(tk);
      expect(outcomeWords(snapshot(change), TEXTS.en, "en")).toBe(en);
    }
  });
});

describe("the changed lines", () => {
  it("marks only what differs, by the longest common run of lines", () => {
    const cases: [string, string, number[], number[]][] = [
      ["a\nb\nc", "a\nb\nc", [], []],
      ["a\nb\nc", "a\nx\nc", [2], [2]],
      ["a\nc", "a\nb\nc", [], [2]],
      ["a\nb\nc\nd", "b\nd\ne", [1, 3], [3]],
      ["", "a", [1], [1]],
    ];
    for (const [before, after, removed, added] of cases) {
      const changed = changedLines(before, after);
      expect([...changed.before].sort((x, y) => x - y), `${before} → ${after}`).toEqual(removed);
      expect([...changed.after].sort((x, y) => x - y), `${before} → ${after}`).toEqual(added);
    }
  });
});

describe("the history of a tab", () => {
  it("chooses the newest, drops an answer that came too late, and finds the last that ran", async () => {
    const lists: Record<string, SnapshotInfo[]> = {
      a: [snapshot({ id: 1 }), snapshot({ id: 2, ending: "diagnostic", code: "E200", line: 1 })],
      b: [snapshot({ id: 7, ending: "stopped" })],
    };
    const texts: Record<string, string> = { "a:1": "ýaz 1", "a:2": "ýaz b", "b:7": "giriz()" };
    let slow: (() => void) | null = null;
    const host = {
      invoke: async <T,>(command: string, args?: object): Promise<T> => {
        const { tab, id } = args as { tab: string; id?: number };
        if (tab === "a" && command === "list_snapshots" && slow === null) await new Promise<void>((r) => (slow = r));
        return (command === "list_snapshots" ? lists[tab] : texts[`${tab}:${id}`]) as T;
      },
    };
    const store = new HistoryStore(host);
    const late = store.load({ key: "a" }); // still waiting when the child moves on to tab b
    await store.load({ key: "b" });
    slow!();
    await late;
    expect(store.get()).toMatchObject({ tabKey: "b", selected: 7, text: "giriz()" });
    await store.load({ key: "a" });
    expect(store.get()).toMatchObject({ tabKey: "a", selected: 2, text: "ýaz b" });
    expect(await store.lastRan({ key: "a" })).toBe("ýaz 1");
    expect(await store.lastRan({ key: "b" })).toBeNull();
  });
});
