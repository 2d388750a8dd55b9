// What the page shows of runs: whether one runs, its question and the answer being typed, the
// output so far, the last finished run and its drawing, and where a watched run is. The rules of
// a run stay in Runs; this store is the page it reports to.
import type { InputRequest, RunResult } from "../host/types";
import type { LastRun } from "../editor/diagnostics";
import { Store } from "../state/store";
import { Runs, type RunHost, type RunTab, type WatchOptions } from "./runs";
import { followTrace, FULL_SPEED, stepMsOf, type Trace } from "./trace";

export interface RunState {
  running: boolean;
  watchedTab: string | null; // the tab a watched run runs, while it runs
  trace: Trace | null; // where the last watched run is, or ended
  request: InputRequest | null;
  answer: string;
  submitting: boolean;
  partialOutput: string;
  lastRun: LastRun | null;
  drawing: string | null;
}

const IDLE: RunState = { running: false, watchedTab: null, trace: null, request: null, answer: "", submitting: false, partialOutput: "", lastRun: null, drawing: null };

// What a run changes around it: the output in sight while it runs or asks, the view after it
// finished, the keyboard's place once it ended.
export interface RunSurroundings {
  inSight(): void;
  watching(): void; // a watched run began, or its question was answered
  finished(result: RunResult): void; // not told of a watched run the child stopped
  ended(): void;
  notify(text: string): void;
  tooLongText(): string;
}

export class RunStore extends Store<RunState> {
  private readonly runs: Runs;
  private moving = false; // a watched run goes on by itself (slowly or to a stopping point)

  constructor(host: RunHost, private readonly around: RunSurroundings, makeId?: () => string) {
    super(IDLE);
    this.runs = new Runs(
      host,
      {
        alive: () => true,
        started: () => {
          this.set({ running: true, lastRun: null, request: null, answer: "", partialOutput: "", trace: null });
          around.inSight();
        },
        traced: (event) => {
          const before = this.get().trace;
          const trace = followTrace(before, event);
          if (event.paused) this.moving = false;
          // A question may have shown some of this text already, with the output before it.
          this.update((s) => ({ ...s, trace, partialOutput: s.partialOutput.slice(0, event.output_at) + event.output }));
        },
        asked: (request) => {
          this.set({ partialOutput: request.stdout, answer: "", submitting: false, request });
          around.inSight(); // a question is never asked out of sight
        },
        answered: (request) => {
          this.update((s) =>
            s.request && s.request.request_id === request.request_id && s.request.run_id === request.run_id ? { ...s, request: null } : s,
          );
          if (this.get().watchedTab !== null) around.watching(); // back to the variables the answer changes
        },
        finished: (result, tabKey, source) => {
          // Stopping is how a child ends watching: no problem to show, and the view stays.
          const stopped = result.cancelled && this.get().watchedTab !== null;
          const kept = stopped ? { ...result, diagnostics: [] } : result;
          this.set({ lastRun: { result: kept, tabKey, source }, drawing: result.graphics_svg });
          if (!stopped) around.finished(result);
        },
        ended: () => {
          this.moving = false;
          this.set({ running: false, watchedTab: null, request: null, submitting: false });
          around.ended();
        },
        setSubmitting: (submitting) => this.set({ submitting }),
        notify: (text) => around.notify(text),
      },
      () => around.tooLongText(),
      makeId,
    );
  }

  // The id of the run under way, if any.
  get runId(): string | null {
    return this.runs.current;
  }

  // A run at `speed` (a step of STEP_MS): a plain run at full speed with no stopping points,
  // else a watched one that pauses at them.
  run(tab: RunTab | undefined, ready: boolean, speed: number, stopLines: readonly number[]): Promise<void> {
    if (speed >= FULL_SPEED && stopLines.length === 0) return this.runs.run(tab, ready);
    return this.watch(tab, ready, { stepMs: stepMsOf(speed), stopLines, fullSpeed: speed >= FULL_SPEED });
  }

  // A run that pauses before its first statement, or the next step of the watched run.
  step(tab: RunTab | undefined, ready: boolean, stopLines: readonly number[]): Promise<void> {
    if (!this.runs.current) return this.watch(tab, ready, { stepMs: 0, stopLines });
    this.resume(false);
    return this.runs.step();
  }

  // A paused run goes one statement back, from any but the first.
  stepBack(): Promise<void> {
    const trace = this.get().trace;
    if (!this.paused || !trace || trace.step <= 1) return Promise.resolve();
    this.resume(false);
    return this.runs.stepBack();
  }

  // A paused run goes on at `speed`.
  continue(speed: number): Promise<void> {
    if (!this.get().trace?.paused || !this.runs.watched) return Promise.resolve();
    this.resume(true);
    return this.runs.continueAt(stepMsOf(speed));
  }

  // The slider moved: a run going on by itself follows it.
  speedChanged(speed: number): Promise<void> {
    return this.moving ? this.runs.continueAt(stepMsOf(speed)) : Promise.resolve();
  }

  // A stopping point set or taken away in the tab being watched.
  stopLinesChanged(tabKey: string, lines: readonly number[]): Promise<void> {
    return this.get().watchedTab === tabKey ? this.runs.setStopLines(lines) : Promise.resolve();
  }

  get paused(): boolean {
    return this.runs.watched && this.get().trace?.paused === true;
  }

  // A paused run was told to go on: by itself (`moving`) or one step.
  private resume(moving: boolean): void {
    this.moving = moving;
    this.update((s) => (s.trace?.paused ? { ...s, trace: { ...s.trace, paused: false } } : s));
  }

  private watch(tab: RunTab | undefined, ready: boolean, options: WatchOptions): Promise<void> {
    if (!tab || this.runs.current || !ready) return Promise.resolve();
    const running = this.runs.run(tab, ready, options);
    this.moving = options.stepMs > 0 || options.fullSpeed === true;
    this.set({ watchedTab: tab.key });
    this.around.watching();
    return running;
  }

  stop(): Promise<void> {
    return this.runs.stop();
  }

  submit(): Promise<void> {
    const { request, answer } = this.get();
    return this.runs.submit(request, answer);
  }

  type(answer: string): void {
    this.set({ answer });
  }

  clearOutput(): void {
    this.set({ lastRun: null });
  }

  clearDrawing(): void {
    this.set({ drawing: null });
  }

  private set(change: Partial<RunState>): void {
    this.update((s) => ({ ...s, ...change }));
  }
}
