import { describe, expect, it } from "vitest";
import { TEXTS } from "../i18n/texts";
import type { Tab } from "../files/tabs";
import type { CheckOutcome, Lesson } from "../host/types";
import type { LessonsState } from "../lessons/lessons";
import { Classroom, sortedRows, taskPart, type ClassCell, type ClassTable } from "./classroom";

const cell = (state: ClassCell["state"], passed = 0, checks = 0): ClassCell => ({ state, passed, checks, file: state === "missing" ? "" : "x.nuvra-work", at: 0 });

const table: ClassTable = {
  folder: "/media/synp",
  columns: [{ lessonId: "l", lessonTitle: "Sapak", taskId: "sana", title: "Sana", number: 1 }],
  rows: [
    { child: "Merdan", cells: [cell("tried", 1, 3)] },
    { child: "Aýna", cells: [cell("done", 3, 3)] },
    { child: "Çary", cells: [cell("missing")] },
    { child: "Jeren", cells: [cell("tried", 2, 3)] },
    { child: "Bahar", cells: [cell("handedIn")] },
  ],
  unreadable: [],
  skipped: 0,
};
const names = (rows: ClassTable["rows"]) => rows.map((r) => r.child);

describe("the class table", () => {
  it("sorts by name in the Turkmen alphabet, and by a task from done down to not handed in", () => {
    expect(names(sortedRows(table, { column: -1, descending: false }))).toEqual(["Aýna", "Bahar", "Çary", "Jeren", "Merdan"]);
    expect(names(sortedRows(table, { column: 0, descending: true }))).toEqual(["Aýna", "Jeren", "Merdan", "Bahar", "Çary"]);
    expect(names(sortedRows(table, { column: 0, descending: false }))).toEqual(["Çary", "Bahar", "Merdan", "Jeren", "Aýna"]);
  });

  it("hands work in under the name given, remembered for next time, and opens a class", async () => {
    const calls: [string, object | undefined][] = [];
    const told: string[] = [];
    let remembered = "";
    let shown = 0;
    const classroom = new Classroom({
      invoke: async <T,>(command: string, args?: object) => {
        calls.push([command, args]);
        return (command === "hand_in" ? { path: "/media/Aýna.nuvra-work", file: "Aýna.nuvra-work" } : table) as T;
      },
      notify: (text) => told.push(text),
      texts: () => TEXTS.en,
      language: () => "en",
      rememberChildName: (name) => (remembered = name),
      showClass: () => shown++,
      openTab: () => {},
    });
    const work = { tab: "t1", name: "sana.zh", content: "ýaz 1\n" };
    await classroom.handIn("Aýna"); // nothing asked yet
    classroom.askHandIn(work);
    await classroom.handIn("  ");
    expect(classroom.get().asking).toBe(work); // a blank name hands nothing in
    await classroom.handIn(" Aýna ");
    expect(calls).toEqual([["hand_in", { child: "Aýna", ...work }]]);
    expect(remembered).toBe("Aýna");
    expect(told).toEqual(["Your work was handed in: Aýna.nuvra-work"]);
    expect(classroom.get().asking).toBeNull();

    classroom.sortBy(0);
    await classroom.openClass();
    expect(calls[1]).toEqual(["open_class", {}]);
    expect(classroom.get().table).toBe(table);
    expect(classroom.get().sorting).toEqual({ column: -1, descending: false });
    expect(shown).toBe(1);
  });
});

describe("a child's work opened from the class", () => {
  it("is a read-only tab whose history comes from the hand-in", async () => {
    const snapshot = (text: string, ending: "output" | "diagnostic") => ({ at: 1, text, ending, code: "", line: 0, budget: "", checks: null });
    const work = {
      child: "Aýna",
      handedIn: 2,
      lesson: null,
      task: null,
      program: { name: "surat.zh", text: "öňe 10\n" },
      checks: [],
      snapshots: [snapshot("öňe\n", "diagnostic"), snapshot("öňe 10\n", "output")],
    };
    const opened: Tab[] = [];
    const classroom = new Classroom({
      invoke: async <T,>(command: string) => (command === "open_class" ? table : work) as T,
      notify: () => {},
      texts: () => TEXTS.tk,
      language: () => "tk",
      rememberChildName: () => {},
      showClass: () => {},
      openTab: (tab) => opened.push(tab),
    });
    await classroom.openClass("/media/synp");
    await classroom.openWork("x.nuvra-work");
    expect(opened).toEqual([{ key: opened[0].key, name: "Aýna · surat.zh", content: "öňe 10\n", saved: "öňe 10\n", readOnly: true }]);
    const list = await classroom.historyAnswer("list_snapshots", { tab: opened[0].key });
    expect(list).toEqual([
      { id: 1, at: 1, ending: "diagnostic", code: "", line: 0, budget: "", checks: null, bytes: 6 },
      { id: 2, at: 1, ending: "output", code: "", line: 0, budget: "", checks: null, bytes: 9 },
    ]);
    expect(await classroom.historyAnswer("snapshot_text", { tab: opened[0].key, id: 1 })).toBe("öňe\n");
    expect(classroom.historyAnswer("list_snapshots", { tab: "another" })).toBeNull();
  });
});

describe("a lesson task's tab handed in", () => {
  it("goes with its place in the lesson and its checks as last run", () => {
    const lesson: Lesson = {
      lesson_id: "abc123",
      path: "/media/sapak.nuvra-lesson",
      title: "Ilkinji sapak",
      description: "",
      title_en: null,
      description_en: null,
      tasks: [
        { id: "salam", title: "Salam", text: "", start: "", hints: [], checks: 2 },
        { id: "san", title: "San", text: "", start: "", hints: [], checks: 3 },
      ],
    };
    const outcome = (passed: boolean) => ({ passed }) as CheckOutcome;
    const state = {
      lesson,
      progress: { salam: { id: "salam", done: true, program: null } },
      lastCheck: { lessonId: "abc123", taskId: "san", verdict: { passed: false, cancelled: false, checks: [outcome(true), outcome(false), outcome(true)] } },
    } as unknown as LessonsState;
    const place = { lesson: { id: "abc123", title: "Ilkinji sapak" } };
    expect(taskPart(state, { lessonId: "abc123", taskId: "san" })).toEqual({ ...place, task: { id: "san", title: "San", number: 2 }, checks: [true, false, true] });
    // done before this page's checks: all passed
    expect(taskPart(state, { lessonId: "abc123", taskId: "salam" })).toEqual({ ...place, task: { id: "salam", title: "Salam", number: 1 }, checks: [true, true] });
    for (const other of [undefined, { lessonId: "another", taskId: "san" }, { lessonId: "abc123", taskId: "gone" }]) {
      expect(taskPart(state, other)).toEqual({});
    }
    const cancelled = { ...state, lastCheck: { ...state.lastCheck!, verdict: { ...state.lastCheck!.verdict, cancelled: true } } };
    expect(taskPart(cancelled, { lessonId: "abc123", taskId: "san" }).checks).toEqual([]);
  });
});
