// Runs of the active tab: one at a time, its questions, its stop. The page's state is reached
// only through the callbacks, so the rules can be followed without a window.
import type { InputRequest, RunResult, TraceEvent } from "../host/types";
import { answerTooLong, newRunId } from "./run";

export interface RunHost {
  invoke<T>(command: string, args?: object): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): () => void;
}

export interface RunPage {
  alive(): boolean;
  started(): void;
  asked(request: InputRequest): void;
  traced(event: TraceEvent): void; // a watched run's whereabouts
  answered(request: InputRequest): void;
  finished(result: RunResult, tabKey: string, source: string): void;
  ended(): void;
  setSubmitting(on: boolean): void;
  notify(text: string): void;
}

// A watched run: `stepMs` waited before each statement, or 0 to pause before the first one (or,
// with `fullSpeed`, to run at full speed); it pauses at the lines of `stopLines` too.
export interface WatchOptions {
  stepMs: number;
  stopLines: readonly number[];
  fullSpeed?: boolean;
}

// A watched run's moment as the program sends it: numbered, so that the page can say it took it,
// and the program sends the next only then. The state the run ended in comes with the answer.
type Moment = TraceEvent & { seq: number };
type WatchedResult = RunResult & { trace?: TraceEvent | null };

// The tab a run runs: its text, and the names its snapshot is kept under.
export interface RunTab {
  key: string;
  content: string;
  fileId?: string;
}

export class Runs {
  private runId: string | null = null;
  private watchedId: string | null = null;
  private stopRequested: string | null = null;
  private submitting = false;

  constructor(
    private readonly host: RunHost,
    private readonly page: RunPage,
    private readonly tooLongText: () => string,
    private readonly makeId: () => string = newRunId,
  ) {}

  get current(): string | null {
    return this.runId;
  }

  get watched(): boolean {
    return this.runId !== null && this.watchedId === this.runId;
  }

  async run(tab: RunTab | undefined, ready: boolean, watch?: WatchOptions): Promise<void> {
    if (!tab || this.runId || !ready) return;
    const id = this.makeId(); // set before anything waits, so a second start is refused at once
    this.runId = id;
    this.watchedId = watch ? id : null;
    this.stopRequested = null;
    this.submitting = false;
    this.page.started();
    const source = tab.content;
    const snapshotOf = { tab: tab.key, fileId: tab.fileId }; // the program keeps the tab's snapshot
    const unlisten = this.host.listen<InputRequest>("nuvra-input", (event) => {
      if (!this.page.alive() || event.run_id !== this.runId) return;
      this.submitting = false;
      this.page.asked(event);
    });
    const unlistenTrace = watch
      ? this.host.listen<Moment>("nuvra-trace", (event) => {
          if (!this.page.alive() || event.run_id !== this.runId) return;
          this.page.traced(event);
          // Shown: the next may come. A run that ended meanwhile needs no word.
          this.host.invoke("trace_taken", { runId: event.run_id, seq: event.seq }).catch(() => {});
        })
      : () => {};
    try {
      if (!this.page.alive() || this.stopRequested === id) return;
      const { trace, ...result } = watch
        ? await this.host.invoke<WatchedResult>("debug_program", {
            source,
            runId: id,
            stepMs: watch.stepMs,
            stopLines: watch.stopLines,
            fullSpeed: watch.fullSpeed ?? false,
            ...snapshotOf,
          })
        : await this.host.invoke<WatchedResult>("run_program", { source, runId: id, ...snapshotOf });
      if (!this.page.alive()) return;
      if (trace) this.page.traced(trace);
      this.page.finished(result, tab.key, source);
    } catch (error) {
      this.page.notify(error instanceof Error ? error.message : String(error));
    } finally {
      unlisten();
      unlistenTrace();
      this.runId = null;
      this.watchedId = null;
      this.submitting = false;
      if (this.page.alive()) this.page.ended();
    }
  }

  // The run ends when the program answers run_program.
  async stop(): Promise<void> {
    const id = this.runId;
    if (!id) return;
    this.stopRequested = id;
    try {
      await this.host.invoke("stop_program", { runId: id });
    } catch (error) {
      this.page.notify(error instanceof Error ? error.message : String(error));
    }
  }

  // Steering a watched run: one statement then a pause, going on at `stepMs` (0: full speed up to
  // a stopping point), or new stopping points. A run that ended meanwhile needs none of it.
  step(): Promise<void> {
    return this.steer("step_program", {});
  }

  // Back to the statement before: the run starts again with the same answers, unseen up to it.
  stepBack(): Promise<void> {
    return this.steer("step_back", {});
  }

  continueAt(stepMs: number): Promise<void> {
    return this.steer("continue_program", { stepMs });
  }

  setStopLines(lines: readonly number[]): Promise<void> {
    return this.steer("set_stop_lines", { lines });
  }

  private async steer(command: string, args: object): Promise<void> {
    const id = this.runId;
    if (!id || !this.watched || this.stopRequested === id) return;
    try {
      await this.host.invoke(command, { runId: id, ...args });
    } catch (error) {
      if (id === this.runId) this.page.notify(error instanceof Error ? error.message : String(error));
    }
  }

  async submit(request: InputRequest | null, answer: string): Promise<void> {
    if (!request || this.submitting || request.run_id !== this.runId) return;
    if (answerTooLong(answer)) return this.page.notify(this.tooLongText());
    this.submitting = true;
    this.page.setSubmitting(true);
    try {
      await this.host.invoke("submit_input", { runId: request.run_id, requestId: request.request_id, value: answer });
      this.page.answered(request);
    } catch (error) {
      if (request.run_id === this.runId) this.page.notify(error instanceof Error ? error.message : String(error));
    } finally {
      this.submitting = false;
      if (this.page.alive()) this.page.setSubmitting(false);
    }
  }
}
