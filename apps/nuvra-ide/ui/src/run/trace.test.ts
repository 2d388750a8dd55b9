import { describe, expect, it } from "vitest";
import type { InputRequest, RunResult, TraceEvent } from "../host/types";
import { Panel } from "./panel";
import { RunStore } from "./runStore";
import { StopPoints } from "./stopPoints";
import { followTrace, FULL_SPEED, LivePicture, STEP_MS } from "./trace";

const event = (change: Partial<TraceEvent> = {}): TraceEvent => ({
  run_id: "run-1",
  line: 1,
  column: 1,
  depth: 0,
  calls: [],
  returned: [],
  variables: [],
  segments: [],
  turtle: { x: 0, y: 0, heading: -90 },
  output: "",
  output_at: 0,
  step: 1,
  rewound: false,
  paused: true,
  ...change,
});
const global = (name: string, text: string) => ({ name, scope: "global" as const, text });
const local = (name: string, text: string) => ({ name, scope: "local" as const, text });

describe("the trace", () => {
  it("picks out values new or changed since the last event, locals only within the same call", () => {
    const call = [{ name: "f", line: 9, arguments: "3" }];
    const a = followTrace(null, event({ variables: [global("s", "0")] }));
    expect([...a.changed]).toEqual([]);
    const b = followTrace(a, event({ line: 2, variables: [global("i", "1"), global("s", "0")] }));
    expect([...b.changed]).toEqual(["global:i"]);
    const c = followTrace(b, event({ line: 3, calls: call, variables: [local("n", "3"), global("i", "1"), global("s", "0")] }));
    expect([...c.changed]).toEqual([]); // a call began: its locals are new, not changed
    const d = followTrace(c, event({ line: 4, calls: call, variables: [local("n", "2"), global("i", "1"), global("s", "5")] }));
    expect([...d.changed]).toEqual(["local:n", "global:s"]);
  });

  it("draws what was drawn so far, with the turtle inside the view", () => {
    const start = LivePicture.empty();
    expect(start.shown).toBe(false);
    const turned = start.with([], { x: 0, y: 0, heading: 0 });
    expect(turned.shown).toBe(true);
    const drawn = turned
      .with([{ x1: 0, y1: 0, x2: 100, y2: 0, colour: "#ef4444" }], { x: 100, y: 0, heading: 90 })
      .with([{ x1: 100, y1: 0, x2: 100, y2: 50, colour: '"/><script>' }], { x: 100, y: 80, heading: 90 });
    expect(drawn.segments).toBe(2);
    const svg = drawn.svg();
    // the stage that holds the lines and the turtle with the margin
    expect(svg).toContain('viewBox="-128 -128 256 256"');
    expect(svg).toContain('<path d="M 0.000 0.000 L 100.000 0.000" stroke="#ef4444"/>');
    expect(svg).toContain('stroke="#888888"'); // a colour that is not one is never let in
    expect(svg).not.toContain("script");
    expect(svg.match(/<polygon class="turtle"/g)).toHaveLength(1);
    expect(drawn.with([], { x: 100, y: 80, heading: 90 })).toBe(drawn); // nothing new, nothing made
  });

  it("grows its stage in steps as the drawing leaves it, and never shrinks it", () => {
    const line = (x: number) => [{ x1: 0, y1: 0, x2: x, y2: 0, colour: "#ef4444" }];
    const stages = [50, 110, 300, 20].reduce<LivePicture[]>(
      (pictures, x) => [...pictures, pictures.at(-1)!.with(line(x), { x, y: 0, heading: 0 })],
      [LivePicture.empty()],
    );
    expect(stages.map((p) => p.stage)).toEqual([64, 128, 256, 512, 512]);
    // The turtle keeps its size on screen: a fixed share of the stage.
    const sizes = stages.slice(1).map((p) => {
      const [tip, , back] = p.svg().match(/points="([^"]+)"/)![1]!.split(" ").map(Number);
      return (tip! - back!) / p.stage;
    });
    expect(new Set(sizes.map((s) => s.toFixed(3))).size).toBe(1);
  });
});

describe("a watched run in the run store", () => {
  const result = (stdout: string): RunResult => ({
    success: true,
    stdout,
    diagnostics: [],
    graphics_svg: null,
    execution_time_ms: 1,
    instructions: 5,
    cancelled: false,
  });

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
      s.finish(result(""));
      await running;
    }
  });

  it("steps, follows the events of its own run, goes on at the slider's speed and ends", async () => {
    const s = setUp();
    const running = s.runs.step(tab, true, [2]);
    expect(s.calls[0]).toEqual(["debug_program", { source: "goý s = 0", runId: "run-1", stepMs: 0, stopLines: [2], fullSpeed: false }]);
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

    s.finish(result("0\n"));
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
    s.finish({ ...result("0\n3\n"), trace: end } as RunResult);
    await running;
    expect(s.runs.get()).toMatchObject({ running: false, partialOutput: "0\n3\n", trace: { line: 5, paused: false, variables: [global("s", "3")] } });
    expect(s.runs.get().lastRun?.result).toEqual(result("0\n3\n"));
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
    s.finish(result("a\nb\n"));
    await running;
  });

  it("ends quietly when the child stops it: no problem, the view the child looked at", async () => {
    const stopped: RunResult = { ...result("1\n"), success: false, cancelled: true, diagnostics: [{ code: "E300" } as RunResult["diagnostics"][0]] };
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

describe("stopping points", () => {
  it("toggle per tab and follow the lines the editor moved them to", () => {
    const stops = new StopPoints();
    expect(stops.toggle("a", 3)).toEqual([3]);
    expect(stops.toggle("a", 1)).toEqual([1, 3]);
    expect(stops.toggle("a", 3)).toEqual([1]);
    stops.toggle("b", 2);
    stops.moved("a", [4, 1, 4]); // two merged where lines were taken away
    expect(stops.of("a")).toEqual([1, 4]);
    const before = stops.get();
    stops.moved("a", [4, 1]);
    expect(stops.get()).toBe(before); // the same lines change nothing
    stops.forget("a");
    expect([...stops.get().keys()]).toEqual(["b"]);
  });
});
