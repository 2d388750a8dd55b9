// Runs of the active tab: one at a time, its questions, its stop. The page's state is reached
// only through the callbacks, so the rules can be followed without a window.
import type { InputRequest, RunResult } from "../host/types";
import { answerTooLong, newRunId } from "./run";

export interface RunHost {
  invoke<T>(command: string, args?: object): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): () => void;
}

export interface RunPage {
  alive(): boolean;
  started(): void;
  asked(request: InputRequest): void;
  answered(request: InputRequest): void;
  finished(result: RunResult, tabKey: string, source: string): void;
  ended(): void;
  setSubmitting(on: boolean): void;
  notify(text: string): void;
}

export class Runs {
  private runId: string | null = null;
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

  async run(tab: { key: string; content: string } | undefined, ready: boolean): Promise<void> {
    if (!tab || this.runId || !ready) return;
    const id = this.makeId(); // set before anything waits, so a second start is refused at once
    this.runId = id;
    this.stopRequested = null;
    this.submitting = false;
    this.page.started();
    const source = tab.content;
    const unlisten = this.host.listen<InputRequest>("nuvra-input", (event) => {
      if (!this.page.alive() || event.run_id !== this.runId) return;
      this.submitting = false;
      this.page.asked(event);
    });
    try {
      if (!this.page.alive() || this.stopRequested === id) return;
      const result = await this.host.invoke<RunResult>("run_program", { source, runId: id });
      if (this.page.alive()) this.page.finished(result, tab.key, source);
    } catch (error) {
      this.page.notify(error instanceof Error ? error.message : String(error));
    } finally {
      unlisten();
      this.runId = null;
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
