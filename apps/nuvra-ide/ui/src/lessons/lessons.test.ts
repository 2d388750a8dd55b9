import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Lesson, LessonProgress, TaskVerdict } from "../host/types";
import { TEXTS } from "../i18n/texts";
import { CELEBRATION_MS, LAST_LESSON_KEY, LessonsStore, stateOf, type TaskBinding } from "./lessons";

const LESSON: Lesson = {
  lesson_id: "abc123",
  path: "/media/stick/sapak.nuvra-lesson",
  title: "Ilkinji sapak",
  description: "",
  title_en: null,
  description_en: null,
  tasks: [
    { id: "salam", title: "Salam", text: "Salam ýaz.", start: "# ýaz\n", hints: ["ýaz ulan.", "Dyrnak goý."], checks: 1 },
    { id: "san", title: "San", text: "", start: "", hints: [], checks: 5 },
  ],
};
const verdict = (passed: boolean): TaskVerdict => ({ passed, cancelled: false, checks: [] });

function setUp(progress: LessonProgress = { tasks: [], set_aside: null, unreadable: null }) {
  const calls: [string, unknown][] = [];
  const answers: Record<string, (args: unknown) => unknown> = {
    open_lesson: () => LESSON,
    lesson_progress: () => progress,
    save_lesson_progress: () => null,
    check_task: () => verdict(false),
  };
  const told: string[] = [];
  const opened: [TaskBinding, string, string][] = [];
  const stored = new Map<string, string>();
  const store = new LessonsStore(
    {
      invoke: async <T,>(command: string, args?: object) => {
        calls.push([command, args]);
        return answers[command](args) as T;
      },
      notify: (text) => told.push(text),
      texts: () => TEXTS.en,
    },
    {
      openTask: (binding, name, code) => opened.push([binding, name, code]),
      checkInSight: () => {},
      storage: { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => void stored.set(k, v), removeItem: (k) => void stored.delete(k) },
    },
  );
  return { store, calls, answers, told, opened, stored };
}
const binding = { lessonId: "abc123", taskId: "salam" };

describe("a lesson", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("opens at its first task not done, and is remembered for the next start", async () => {
    const { store, stored } = setUp({ tasks: [{ id: "salam", done: true, program: "ýaz 1\n" }], set_aside: null, unreadable: null });
    await store.open("/media/stick/sapak.nuvra-lesson");
    expect(store.get()).toMatchObject({ visible: true, selected: "san" });
    expect(stateOf(store.get().progress.salam)).toBe("done");
    expect(stateOf(store.get().progress.san)).toBe("new");
    expect(stored.get(LAST_LESSON_KEY)).toBe(LESSON.path);
  });

  it("whose progress file was damaged starts afresh, and the child is told", async () => {
    const { store, told } = setUp({ tasks: [], set_aside: "/data/lessons/abc123.json.damaged-1", unreadable: null });
    await store.open(null);
    expect(told).toEqual([TEXTS.en.progressSetAside.replace("{path}", "/data/lessons/abc123.json.damaged-1")]);
    expect(store.get().progress).toEqual({});
  });

  it("that can no longer be read at start-up is forgotten without a word", async () => {
    const { store, answers, told, stored } = setUp();
    stored.set(LAST_LESSON_KEY, "/media/gone.nuvra-lesson");
    answers.open_lesson = () => Promise.reject("Faýl tapylmady.");
    await store.reopenLast();
    expect(told).toEqual([]);
    expect(stored.has(LAST_LESSON_KEY)).toBe(false);
  });

  it("starts a task with its last program, else its starting code, and gives hints one at a time", async () => {
    const { store, opened } = setUp({ tasks: [{ id: "san", done: false, program: "ýaz 2\n" }], set_aside: null, unreadable: null });
    await store.open(null);
    store.start("salam");
    store.start("san");
    expect(opened).toEqual([
      [binding, "salam.zh", "# ýaz\n"],
      [{ lessonId: "abc123", taskId: "san" }, "san.zh", "ýaz 2\n"],
    ]);
    store.showHint("salam");
    store.showHint("salam");
    store.showHint("salam");
    expect(store.get().hints.salam).toBe(2);
  });

  it("is checked in its tab: a failure is tried, a pass is done with a short celebration, and each is kept whole", async () => {
    const { store, calls, answers } = setUp();
    await store.open(null);
    await store.check(binding, "ýaz 0\n", false);
    expect(stateOf(store.get().progress.salam)).toBe("tried");
    expect(store.get().celebrating).toBeNull();
    answers.check_task = () => verdict(true);
    await store.check(binding, "ýaz 1\n", false);
    expect(stateOf(store.get().progress.salam)).toBe("done");
    expect(store.get().celebrating).toBe("salam");
    vi.advanceTimersByTime(CELEBRATION_MS);
    expect(store.get().celebrating).toBeNull();
    // a later failure leaves the task done
    answers.check_task = () => verdict(false);
    await store.check(binding, "ýaz 2\n", false);
    expect(stateOf(store.get().progress.salam)).toBe("done");
    const saves = calls.filter(([command]) => command === "save_lesson_progress").map(([, args]) => args);
    expect(saves).toEqual([
      { lessonId: "abc123", tasks: [{ id: "salam", done: false, program: "ýaz 0\n" }] },
      { lessonId: "abc123", tasks: [{ id: "salam", done: true, program: "ýaz 1\n" }] },
      { lessonId: "abc123", tasks: [{ id: "salam", done: true, program: "ýaz 2\n" }] },
    ]);
    expect(calls.find(([command]) => command === "check_task")?.[1]).toMatchObject({ lessonId: "abc123", taskId: "salam", source: "ýaz 0\n" });
  });

  it("knows a tab by the task that opened it, else by the task's file name", async () => {
    const { store } = setUp();
    expect(store.taskOf({ name: "salam.zh" })).toBeUndefined(); // no lesson open
    await store.open(null);
    expect(store.taskOf({ name: "salam.zh" })).toEqual(binding);
    expect(store.taskOf({ name: "taze.zh", task: { lessonId: "other", taskId: "x" } })).toEqual({ lessonId: "other", taskId: "x" });
    expect(store.taskOf({ name: "taze.zh" })).toBeUndefined();
  });

  it("is not checked from a tab without a task, nor while a program runs", async () => {
    const { store, calls, told } = setUp();
    await store.open(null);
    await store.check(undefined, "ýaz 1\n", false);
    await store.check(binding, "ýaz 1\n", true);
    expect(told).toEqual([TEXTS.en.checkNoTask]);
    expect(calls.some(([command]) => command === "check_task")).toBe(false);
  });
});
