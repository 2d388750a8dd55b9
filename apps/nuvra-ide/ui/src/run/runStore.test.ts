import { describe, expect, it } from "vitest";
import type { InputRequest, RunResult } from "../host/types";
import { Panel } from "./panel";
import { RunStore } from "./runStore";

const result = (change: Partial<RunResult> = {}): RunResult => ({
  success: true,
  stdout: "",
  diagnostics: [],
  graphics_svg: null,
  execution_time_ms: 3,
  instructions: 10,
  cancelled: false,
  ...change,
});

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
        finished: (r) => panel.finished(r),
        ended: () => around.push("focus"),
        notify: (text) => around.push(text),
        tooLongText: () => "too long",
      },
      () => "run-1",
    );
    const running = runs.run({ key: "t1", content: "ýaz giriz()" }, true);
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

describe("the panel store", () => {
  it("keeps the height asked for and shows it within the window as it is now", () => {
    const panel = new Panel(1000);
    panel.resize(650);
    expect(panel.shownHeight()).toBe(650);
    panel.windowResized(700); // smaller: shown at most 400
    expect(panel.shownHeight()).toBe(400);
    panel.windowResized(1000); // back: the height asked for returns
    expect(panel.shownHeight()).toBe(650);
    panel.expand();
    expect(panel.get().height).toBe(220);
    panel.finished(result({ diagnostics: [{ line: 1, column: 1, length: 1, message: "", hint: "", english: "", severity: "error" } as never] }));
    expect(panel.get().view).toBe("errors");
  });
});
