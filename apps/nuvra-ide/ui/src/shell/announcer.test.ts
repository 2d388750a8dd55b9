import { describe, expect, it } from "vitest";
import { TEXTS } from "../i18n/texts";
import type { RunResult } from "../host/types";
import type { RunState } from "../run/runStore";
import type { Trace } from "../run/trace";
import type { CheckOutcome, TaskVerdict } from "../host/types";
import type { LastCheck } from "../lessons/lessons";
import { Announcer, checkNews, runNews } from "./announcer";

const idle: RunState = { running: false, watchedTab: null, trace: null, request: null, answer: "", submitting: false, partialOutput: "", lastRun: null, drawing: null };
const ended = (result: Partial<RunResult>): RunState => ({
  ...idle,
  lastRun: {
    tabKey: "a",
    source: "",
    result: { success: false, stdout: "", diagnostics: [], graphics_svg: null, execution_time_ms: 1, instructions: 1234, cancelled: false, ...result },
  },
});
const pausedAt = (line: number): RunState => ({ ...idle, running: true, trace: { paused: true, line } as Trace });
const done = ended({ success: true });
const problem = { code: "E", message: "Näbelli at: «a».", original_message: "Unknown name", suggestion: "", line: 3, column: 1 };

describe("what a screen reader is told of a run", () => {
  it.each([
    ["a finished run, with its count", idle, ended({ success: true }), "tk", [["Programma tamamlandy: 1,234 buýruk.", false]]],
    ["a stopped run", idle, ended({ cancelled: true }), "en", [["Program stopped", false]]],
    ["the first problem, urgently, with its line and Turkmen message", idle, ended({ diagnostics: [problem, { ...problem, line: 9 }] }), "en", [["Line 3: Näbelli at: «a».", true]]],
    ["a question, by its prompt", { ...idle, running: true }, { ...idle, running: true, request: { run_id: "r", request_id: 1, prompt: "Adyň: ", stdout: "" } }, "tk", [["Sorag: Adyň:", false]]],
    ["a pause at a line", { ...idle, running: true }, pausedAt(4), "tk", [["Garaşýar: setir 4", false]]],
    ["a step to the next line", pausedAt(4), pausedAt(5), "en", [["Paused at line 5", false]]],
    ["nothing for a pause that stays where it was", pausedAt(4), pausedAt(4), "tk", []],
    ["nothing for the same finished run seen again", done, { ...done, answer: "x" }, "tk", []],
  ] as const)("tells %s", (_, before, after, language, expected) => {
    const got = runNews(before, after, TEXTS[language]).map((n) => [n.text, n.urgent]);
    expect(got).toEqual(expected);
  });

  it("says the same text twice as two announcements", () => {
    const a = new Announcer();
    a.say("Saved");
    const first = a.get().polite;
    a.say("Saved");
    expect(a.get().polite.text).toBe("Saved");
    expect(a.get().polite.count).not.toBe(first.count);
    a.say("Line 1: x", true);
    expect(a.get().urgent.text).toBe("Line 1: x");
    expect(a.get().polite.text).toBe("Saved");
  });
});

describe("what a screen reader is told of a lesson check", () => {
  const outcome = (passed: boolean) => ({ passed }) as CheckOutcome;
  const checked = (verdict: Partial<TaskVerdict>): LastCheck =>
    ({ lessonId: "l", taskId: "t", verdict: { passed: false, cancelled: false, checks: [], ...verdict } }) as LastCheck;
  const failed = checked({ checks: [outcome(true), outcome(false), outcome(true)] });

  it.each([
    ["all passed", null, checked({ passed: true, checks: [outcome(true)] }), "tk", "Ähli barlaglar geçdi. Berekella!"],
    ["how many passed", null, failed, "en", "Some checks did not pass. 2/3"],
    ["a stopped check", null, checked({ cancelled: true }), "tk", "Barlag duruzyldy."],
    ["nothing for the same verdict seen again", failed, failed, "tk", null],
    ["nothing before any check", null, null, "tk", null],
  ] as const)("tells %s", (_, before, after, language, expected) => {
    expect(checkNews(before, after, TEXTS[language])).toBe(expected);
  });
});
