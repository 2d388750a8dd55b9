import { describe, expect, it } from "vitest";
import type { InputRequest } from "../host/types";
import { Runs, type RunPage } from "./runs";
import { MAX_ANSWER_BYTES, utf8Length } from "./run";
import { result } from "./testing";

// A program that answers each command when the test says so, and a page that records.
function setUp() {
  const calls: [string, object | undefined][] = [];
  const pending = new Map<string, { resolve(v: unknown): void; reject(e: unknown): void }>();
  const listeners = new Set<(payload: InputRequest) => void>();
  const host = {
    invoke<T>(command: string, args?: object): Promise<T> {
      calls.push([command, args]);
      if (command !== "run_program" && command !== "submit_input") return Promise.resolve(null as T);
      return new Promise<T>((resolve, reject) => pending.set(command, { resolve: resolve as (v: unknown) => void, reject }));
    },
    listen<T>(event: string, handler: (payload: T) => void) {
      if (event !== "nuvra-input") return () => {};
      const h = handler as unknown as (payload: InputRequest) => void;
      listeners.add(h);
      return () => listeners.delete(h);
    },
  };
  const seen: string[] = [];
  const notes: string[] = [];
  let alive = true;
  const page: RunPage = {
    alive: () => alive,
    started: () => seen.push("started"),
    asked: (r) => seen.push(`asked ${r.run_id} ${r.request_id}`),
    traced: (e) => seen.push(`traced ${e.line}`),
    answered: (r) => seen.push(`answered ${r.request_id}`),
    finished: (r, key, source) => seen.push(`finished ${key} ${source} ${r.stdout}`),
    ended: () => seen.push("ended"),
    setSubmitting: (on) => seen.push(`submitting ${on}`),
    notify: (text) => notes.push(text),
  };
  let n = 0;
  const runs = new Runs(host, page, () => "Jogap 64 KiB çäginden uly.", () => `run-${++n}`);
  const emit = (request: InputRequest) => listeners.forEach((l) => l(request));
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { runs, calls, pending, seen, notes, emit, settle, listeners, leave: () => (alive = false) };
}

const tab = { key: "t1", content: "ýaz giriz()" };

describe("a run", () => {
  it("starts once for two quick presses and ends with its result", async () => {
    const s = setUp();
    const first = s.runs.run(tab, true);
    const second = s.runs.run(tab, true); // refused at once: the id is already set
    await second;
    expect(s.calls.filter(([c]) => c === "run_program")).toHaveLength(1);
    expect(s.calls[0]).toEqual(["run_program", { source: "ýaz giriz()", runId: "run-1", tab: "t1" }]);
    s.pending.get("run_program")!.resolve(result({ stdout: "1\n" }));
    await first;
    expect(s.seen).toEqual(["started", "finished t1 ýaz giriz() 1\n", "ended"]);
    expect(s.listeners.size).toBe(0);
    expect(s.runs.current).toBeNull();
  });

  it("is refused without a tab or before the page is ready", async () => {
    const s = setUp();
    await s.runs.run(undefined, true);
    await s.runs.run(tab, false);
    expect(s.calls).toEqual([]);
  });

  it("ignores questions of another run and takes its own", async () => {
    const s = setUp();
    const running = s.runs.run(tab, true);
    s.emit({ run_id: "old", request_id: 1, prompt: "?", stdout: "" });
    s.emit({ run_id: "run-1", request_id: 1, prompt: "Adyň? ", stdout: "Salam\n" });
    expect(s.seen).toEqual(["started", "asked run-1 1"]);
    s.pending.get("run_program")!.resolve(result());
    await running;
  });

  it("stopped before the program was asked to start, never starts it", async () => {
    const s = setUp();
    const originalListen = s.runs["host"].listen;
    // The stop arrives while the question subscription is being made.
    s.runs["host"].listen = (event, handler) => {
      void s.runs.stop();
      return originalListen(event, handler);
    };
    await s.runs.run(tab, true);
    expect(s.calls.map(([c]) => c)).toEqual(["stop_program"]);
    expect(s.seen).toEqual(["started", "ended"]);
  });

  it("shows a failure and leaves nothing running", async () => {
    const s = setUp();
    const running = s.runs.run(tab, true);
    s.pending.get("run_program")!.reject("Bir programma eýýäm işleýär.");
    await running;
    expect(s.notes).toEqual(["Bir programma eýýäm işleýär."]);
    expect(s.seen).toEqual(["started", "ended"]);
    expect(s.runs.current).toBeNull();
  });

  it("that ends after the page has gone touches nothing", async () => {
    const s = setUp();
    const running = s.runs.run(tab, true);
    s.leave();
    s.pending.get("run_program")!.resolve(result());
    await running;
    expect(s.seen).toEqual(["started"]);
  });
});

describe("an answer", () => {
  const request = { run_id: "run-1", request_id: 1, prompt: "", stdout: "" };

  it("of at most 64 KiB in UTF-8 is sent; one byte more is refused", async () => {
    const s = setUp();
    const running = s.runs.run(tab, true);
    const sent = s.runs.submit(request, "x".repeat(MAX_ANSWER_BYTES));
    expect(s.calls.at(-1)).toEqual(["submit_input", { runId: "run-1", requestId: 1, value: "x".repeat(65_536) }]);
    s.pending.get("submit_input")!.resolve(null);
    await sent;
    expect(s.seen.slice(1)).toEqual(["submitting true", "answered 1", "submitting false"]);

    await s.runs.submit(request, "x".repeat(65_537));
    expect(utf8Length("ň".repeat(40_000))).toBe(80_000);
    await s.runs.submit(request, "ň".repeat(40_000));
    expect(s.notes).toEqual(["Jogap 64 KiB çäginden uly.", "Jogap 64 KiB çäginden uly."]);
    expect(s.calls.filter(([c]) => c === "submit_input")).toHaveLength(1);
    s.pending.get("run_program")!.resolve(result());
    await running;
  });

  it("for an older run, or while one is being sent, is not sent", async () => {
    const s = setUp();
    const running = s.runs.run(tab, true);
    await s.runs.submit({ ...request, run_id: "run-0" }, "a");
    const first = s.runs.submit(request, "a");
    await s.runs.submit(request, "b");
    expect(s.calls.filter(([c]) => c === "submit_input")).toHaveLength(1);
    s.pending.get("submit_input")!.reject("Bu giriş soragy eýýäm ýapyldy.");
    await first;
    expect(s.notes).toEqual(["Bu giriş soragy eýýäm ýapyldy."]);
    s.pending.get("run_program")!.resolve(result());
    await running;
  });
});
