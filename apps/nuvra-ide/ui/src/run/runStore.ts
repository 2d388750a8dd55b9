// What the page shows of runs: whether one runs, its question and the answer being typed, the
// output so far, the last finished run and its drawing. The rules of a run stay in Runs; this
// store is the page it reports to.
import type { InputRequest, RunResult } from "../host/types";
import type { LastRun } from "../editor/diagnostics";
import { Store } from "../state/store";
import { Runs, type RunHost } from "./runs";

export interface RunState {
  running: boolean;
  request: InputRequest | null;
  answer: string;
  submitting: boolean;
  partialOutput: string;
  lastRun: LastRun | null;
  drawing: string | null;
}

const IDLE: RunState = { running: false, request: null, answer: "", submitting: false, partialOutput: "", lastRun: null, drawing: null };

// What a run changes around it: the output in sight while it runs or asks, the view after it
// finished, the keyboard's place once it ended.
export interface RunSurroundings {
  inSight(): void;
  finished(result: RunResult): void;
  ended(): void;
  notify(text: string): void;
  tooLongText(): string;
}

export class RunStore extends Store<RunState> {
  private readonly runs: Runs;

  constructor(host: RunHost, around: RunSurroundings, makeId?: () => string) {
    super(IDLE);
    this.runs = new Runs(
      host,
      {
        alive: () => true,
        started: () => {
          this.set({ running: true, lastRun: null, request: null, answer: "", partialOutput: "" });
          around.inSight();
        },
        asked: (request) => {
          this.set({ partialOutput: request.stdout, answer: "", submitting: false, request });
          around.inSight(); // a question is never asked out of sight
        },
        answered: (request) =>
          this.update((s) =>
            s.request && s.request.request_id === request.request_id && s.request.run_id === request.run_id ? { ...s, request: null } : s,
          ),
        finished: (result, tabKey, source) => {
          this.set({ lastRun: { result, tabKey, source }, drawing: result.graphics_svg });
          around.finished(result);
        },
        ended: () => {
          this.set({ running: false, request: null, submitting: false });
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

  run(tab: { key: string; content: string } | undefined, ready: boolean): Promise<void> {
    return this.runs.run(tab, ready);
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
