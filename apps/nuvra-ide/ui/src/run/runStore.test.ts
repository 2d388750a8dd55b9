import { describe, expect, it } from "vitest";
import type { InputRequest, RunResult, TraceEvent } from "../host/types";
import { Panel } from "./panel";
import { RunStore } from "./runStore";
import { event, global, result } from "./testing";
import { FULL_SPEED, STEP_MS } from "./trace";

describe("the run store", () => {
  it("shows a run, its question and its result, with the panel and the keyboard following", async () => {
    const waiting = new Map<string, (value: unknown) => void>();
    let ask: ((request: InputRequest) => void) | null = null;
    const host = {
      invoke<T>(command: string): Promise<T> {
        return new Promise<T>((resolve) => waiting.set(command, resolve as (value: unknown) => void));
      },
      listen<T>(_event: string, handler: (payload: T) => void) {
        ask = handler as unknown as (request: InputRequest) => void;
        return () => (ask = null);
      },
    };
    const panel = new Panel(1000);
    const around: string[] = [];
    const runs = new RunStore(
      host,
      {
        inSight: () => around.push("in sight"),
        watching: () => around.push("watching"),
        finished: (r) => panel.finished(r),
        ended: () => around.push("focus"),
        notify: (text) => around.push(text),
        tooLongText: () => "too long",
      },
      () => "run-1",
    );
    const running = runs.run({ key: "t1", content: "ýaz giriz()" }, true, FULL_SPEED, []);
    expect(runs.get().running).toBe(true);
    expect(runs.runId).toBe("run-1");

    ask!({ run_id: "run-1", request_id: 1, prompt: "Adyň? ", stdout: "Salam\n" });
    expect(runs.get()).toMatchObject({ partialOutput: "Salam\n", request: { request_id: 1 }, answer: "" });
    runs.type("Aman");
    const submitted = runs.submit();
    expect(runs.get().submitting).toBe(true);
    waiting.get("submit_input")!(null);
    await submitted;
    expect(runs.get()).toMatchObject({ request: null, submitting: false, answer: "Aman" });

    waiting.get("run_program")!(result({ stdout: "Salam\nAman\n", graphics_svg: "<svg/>" }));
    await running;
    expect(runs.get()).toMatchObject({ running: false, drawing: "<svg/>", lastRun: { tabKey: "t1", source: "ýaz giriz()" } });
    expect(panel.get().view).toBe("graphics");
    expect(around).toEqual(["in sight", "in sight", "focus"]);

    runs.clearDrawing();
    runs.clearOutput();
    expect(runs.get()).toMatchObject({ drawing: null, lastRun: null });
  });
});

describe("a watched run in the run store", () => {
  function setUp(called?: (command: string) => void) {
    const calls: [string, Record<string, unknown>][] = [];
    let finish: ((r: RunResult) => void) | null = null;
    let trace: ((e: TraceEvent) => void) | null = null;
    let ask: ((r: InputRequest) => void) | null = null;
    const host = {
      invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
        calls.push([command, args]);
        called?.(command);
        if (command === "run_program" || command === "debug_program") {
          return new Promise<T>((resolve) => (finish = resolve as (r: RunResult) => void));
        }
        return Promise.resolve(null as T);
      },
      listen<T>(name: string, handler: (payload: T) => void) {
        if (name === "nuvra-trace") trace = handler as unknown as (e: TraceEvent) => void;
        if (name === "nuvra-input") ask = handler as unknown as (r: InputRequest) => void;
        return () => {};
      },
    };
    const panel = new Panel(1000);
    let n = 0;
    const runs = new RunStore(
      host,
      {
        inSight: () => panel.show("output"),
        watching: () => panel.show("variables"),
        finished: (r) => panel.finished(r),
        ended: () => {},
        notify: (text) => calls.push(["notify", { text }]),
        tooLongText: () => "",
      },
      () => `run-${++n}`,
    );
    return { runs, calls, panel, finish: (r: RunResult) => finish!(r), trace: (e: TraceEvent) => trace!(e), ask: (r: InputRequest) => ask!(r) };
  }
  const tab = { key: "t1", content: "goý s = 0" };

  it("is plain at full speed without stopping points, and watched otherwise", async () => {
    const cases: [number, number[], string, object][] = [
      [FULL_SPEED, [], "run_program", { source: "goý s = 0", runId: "run-1" }],
      [0, [], "debug_program", { stepMs: STEP_MS[0], stopLines: [], fullSpeed: false }],
      [FULL_SPEED, [3], "debug_program", { stepMs: 0, stopLines: [3], fullSpeed: true }],
    ];
    for (const [speed, lines, command, args] of cases) {
      const s = setUp();
      const running = s.runs.run(tab, true, speed, lines);
      expect(s.calls[0]![0]).toBe(command);
      expect(s.calls[0]![1]).toMatchObject(args);
      expect(s.runs.get().watchedTab).toBe(command === "debug_program" ? "t1" : null);
      s.finish(result({ stdout: "" }));
      await running;
    }
  });

  it("steps, follows the events of its own run, goes on at the slider's speed and ends", async () => {
    const s = setUp();
    const running = s.runs.step(tab, true, [2]);
    expect(s.calls[0]).toEqual(["debug_program", { source: "goý s = 0", runId: "run-1", stepMs: 0, stopLines: [2], fullSpeed: false, tab: "t1" }]);
    expect(s.panel.get().view).toBe("variables");

    s.trace(event({ line: 1 }));
    s.trace(event({ run_id: "run-0", line: 7 })); // an older run's
    expect(s.runs.get().trace).toMatchObject({ line: 1, paused: true });
    expect(s.runs.paused).toBe(true);
    await s.runs.speedChanged(1); // a paused run stays paused
    await s.runs.step(tab, true, []);
    s.trace(event({ line: 2, output: "0\n", variables: [global("s", "0")] }));
    expect(s.runs.get()).toMatchObject({ partialOutput: "0\n", trace: { line: 2 } });
    // A question shows all the output so far; what it showed is not shown twice.
    s.ask({ run_id: "run-1", request_id: 1, prompt: "", stdout: "0\nň1\n" });
    s.trace(event({ line: 2, output: "ň1\n2\n", output_at: 2 }));
    expect(s.runs.get().partialOutput).toBe("0\nň1\n2\n");

    await s.runs.continue(1);
    expect(s.runs.paused).toBe(false);
    await s.runs.speedChanged(3);
    await s.runs.stopLinesChanged("t1", [4]);
    await s.runs.stopLinesChanged("other tab", [5]);
    s.trace(event({ line: 3, paused: false, segments: [{ x1: 0, y1: 0, x2: 0, y2: -10, colour: "#3b82f6" }] }));
    expect(s.panel.get().view).toBe("output"); // the first line drawn moves no view: it shows beside the variables
    const steering = s.calls.slice(1).filter(([c]) => c !== "trace_taken");
    expect(steering.map(([c, a]) => `${c} ${JSON.stringify(a)}`)).toEqual([
      'step_program {"runId":"run-1"}',
      `continue_program {"runId":"run-1","stepMs":${STEP_MS[1]}}`,
      `continue_program {"runId":"run-1","stepMs":${STEP_MS[3]}}`,
      'set_stop_lines {"runId":"run-1","lines":[4]}',
    ]);

    s.finish(result({ stdout: "0\n" }));
    await running;
    // The last state stays in view; nothing is lit any more.
    expect(s.runs.get()).toMatchObject({ running: false, watchedTab: null, trace: { line: 3 } });
  });

  it("says it took each moment of its own run once it shows it, and shows where the run ended", async () => {
    const moment = (seq: number, change: Partial<TraceEvent> = {}) => Object.assign(event(change), { seq });
    const shownWhenTaken: (number | undefined)[] = [];
    const s = setUp((command) => command === "trace_taken" && shownWhenTaken.push(s.runs.get().trace?.line));
    const running = s.runs.step(tab, true, []);
    s.trace(moment(1, { line: 1 }));
    s.trace(moment(1, { run_id: "run-0", line: 7 })); // an older run's: neither shown nor taken
    await s.runs.step(tab, true, []);
    s.trace(moment(2, { line: 2, output: "0\n", variables: [global("s", "0")] }));
    expect(s.calls.filter(([c]) => c === "trace_taken")).toEqual([
      ["trace_taken", { runId: "run-1", seq: 1 }],
      ["trace_taken", { runId: "run-1", seq: 2 }],
    ]);
    expect(shownWhenTaken).toEqual([1, 2]);

    // The end comes with the answer, never held back.
    const end = event({ line: 5, paused: false, output: "3\n", output_at: 2, variables: [global("s", "3")] });
    s.finish({ ...result({ stdout: "0\n3\n" }), trace: end } as RunResult);
    await running;
    expect(s.runs.get()).toMatchObject({ running: false, partialOutput: "0\n3\n", trace: { line: 5, paused: false, variables: [global("s", "3")] } });
    expect(s.runs.get().lastRun?.result).toEqual(result({ stdout: "0\n3\n" }));
  });

  it("goes a step back from any but the first, and draws and writes anew from the event that went back", async () => {
    const s = setUp();
    const running = s.runs.step(tab, true, []);
    const line = (y: number) => [{ x1: 0, y1: 0, x2: 0, y2: y, colour: "#3b82f6" }];
    s.trace(event({ line: 1, step: 1 }));
    await s.runs.stepBack(); // at the first statement: nowhere to go
    expect(s.calls.some(([c]) => c === "step_back")).toBe(false);
    await s.runs.step(tab, true, []);
    s.trace(event({ line: 2, step: 2, output: "a\n", segments: line(-10), turtle: { x: 0, y: -10, heading: -90 } }));
    await s.runs.step(tab, true, []);
    s.trace(event({ line: 3, step: 3, output: "b\n", output_at: 2, segments: line(-20), turtle: { x: 0, y: -20, heading: -90 } }));
    await s.runs.stepBack();
    expect(s.calls.at(-1)).toEqual(["step_back", { runId: "run-1" }]);
    expect(s.runs.paused).toBe(false); // until the run is back
    s.trace(event({ line: 2, step: 2, rewound: true, output: "a\n", segments: line(-10), turtle: { x: 0, y: -10, heading: -90 } }));
    expect(s.runs.get()).toMatchObject({ partialOutput: "a\n", trace: { line: 2, step: 2, paused: true, picture: { segments: 1 } } });
    s.finish(result({ stdout: "a\nb\n" }));
    await running;
  });

  it("ends quietly when the child stops it: no problem, the view the child looked at", async () => {
    const stopped = result({ stdout: "1\n", success: false, cancelled: true, diagnostics: [{ code: "E300" } as RunResult["diagnostics"][0]] });
    for (const watched of [true, false]) {
      const s = setUp();
      const running = watched ? s.runs.step(tab, true, []) : s.runs.run(tab, true, FULL_SPEED, []);
      s.panel.show("variables");
      s.finish(stopped);
      await running;
      expect([s.runs.get().lastRun?.result.diagnostics.length, s.panel.get().view]).toEqual(watched ? [0, "variables"] : [1, "errors"]);
    }
  });
});
