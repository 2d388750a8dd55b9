import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Diagnostic, RunResult } from "../host/types";
import type { Tab } from "../files/tabs";
import { CheckScheduler, CHECK_DELAY_MS } from "./checker";
import { currentDiagnostics, diagnosticLocation, markerMessage, markerRange } from "./diagnostics";

const diagnostic = (line: number, column: number, code = "E102"): Diagnostic => ({
  code,
  message: "«x» buýrugyny tanamok.",
  original_message: "Unknown statement x",
  suggestion: "Buýruklardan birini ulanyň.",
  line,
  column,
});

describe("markers", () => {
  // "ýaz 1" has five characters: its last column is 6.
  const lastColumn = (line: number) => [6, 1, 8][line - 1];

  it("cover one character and stay inside the line", () => {
    expect(markerRange(diagnostic(1, 2), 3, lastColumn)).toEqual({ startLineNumber: 1, startColumn: 2, endLineNumber: 1, endColumn: 3 });
    expect(markerRange(diagnostic(1, 6), 3, lastColumn).endColumn).toBe(6); // at the end of the line
    expect(markerRange(diagnostic(2, 1), 3, lastColumn).endColumn).toBe(1); // an empty line
    // Beyond the text: shown at its line, with the end column of the last line.
    expect(markerRange(diagnostic(9, 4), 3, lastColumn)).toEqual({ startLineNumber: 9, startColumn: 4, endLineNumber: 9, endColumn: 5 });
  });

  it("say the message, the suggestion and the English text on three lines", () => {
    expect(markerMessage(diagnostic(1, 1))).toBe("«x» buýrugyny tanamok.\nBuýruklardan birini ulanyň.\nUnknown statement x");
    expect(diagnosticLocation("taze.zh", diagnostic(3, 5))).toBe("taze.zh:3:5 · E102");
  });
});

describe("the diagnostics the active tab shows", () => {
  const tab: Tab = { key: "a", name: "a.zh", content: "ýaz $", saved: "" };
  const result: RunResult = {
    success: false,
    stdout: "",
    diagnostics: [diagnostic(1, 5, "E006")],
    graphics_svg: null,
    execution_time_ms: 1,
    instructions: 0,
    cancelled: false,
  };
  const checks = new Map([["a", [diagnostic(1, 1, "E100")]]]);

  it("are the run's while the tab holds exactly what ran, else the check's", () => {
    const lastRun = { result, tabKey: "a", source: "ýaz $" };
    expect(currentDiagnostics(tab, lastRun, checks)[0].code).toBe("E006");
    const edited = { ...tab, content: "ýaz $1" };
    expect(currentDiagnostics(edited, lastRun, checks)[0].code).toBe("E100");
    const undone = { ...edited, content: "ýaz $" };
    expect(currentDiagnostics(undone, lastRun, checks)[0].code).toBe("E006");
    expect(currentDiagnostics({ ...tab, key: "b" }, lastRun, checks)).toEqual([]);
    expect(currentDiagnostics(tab, null, checks)[0].code).toBe("E100");
    expect(currentDiagnostics(undefined, lastRun, checks)).toEqual([]);
  });
});

describe("the check while typing", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("waits 450 ms after the last change and drops answers made stale by a newer change", async () => {
    const answers: ((d: Diagnostic[]) => void)[] = [];
    const check = vi.fn((_source: string) => new Promise<Diagnostic[]>((resolve) => answers.push(resolve)));
    const stored: [string, Diagnostic[]][] = [];
    const scheduler = new CheckScheduler(check, (key, d) => stored.push([key, d]), () => {});

    // Two seconds of typing, a key every 100 ms: no check until 450 ms after the last.
    for (let i = 0; i < 20; i++) {
      scheduler.changed("a", "x".repeat(i));
      vi.advanceTimersByTime(100);
    }
    expect(check).not.toHaveBeenCalled();
    vi.advanceTimersByTime(CHECK_DELAY_MS - 100);
    expect(check).toHaveBeenCalledTimes(1);
    expect(check).toHaveBeenLastCalledWith("x".repeat(19));

    // A change while the answer is on its way: the late answer is dropped.
    scheduler.changed("a", "y");
    answers[0]([diagnostic(1, 1)]);
    await Promise.resolve();
    expect(stored).toEqual([]);
    vi.advanceTimersByTime(CHECK_DELAY_MS);
    answers[1]([]);
    await Promise.resolve();
    expect(stored).toEqual([["a", []]]);

    // Switching tabs within the delay cancels the left tab's check.
    scheduler.changed("a", "z");
    vi.advanceTimersByTime(200);
    scheduler.changed("b", "w");
    vi.advanceTimersByTime(CHECK_DELAY_MS);
    expect(check).toHaveBeenCalledTimes(3);
    expect(check).toHaveBeenLastCalledWith("w");
  });

  it("reports a failure only when no newer change came", async () => {
    const failures: unknown[] = [];
    let reject!: (e: unknown) => void;
    const scheduler = new CheckScheduler(
      () => new Promise((_, r) => (reject = r)),
      () => {},
      (e) => failures.push(e),
    );
    scheduler.changed("a", "1");
    vi.advanceTimersByTime(CHECK_DELAY_MS);
    reject("Içki ýagdaý ýalňyşlygy.");
    await Promise.resolve();
    await Promise.resolve();
    expect(failures).toEqual(["Içki ýagdaý ýalňyşlygy."]);
  });
});
