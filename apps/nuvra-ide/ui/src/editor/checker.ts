// The check while typing: 450 ms after the last change of the active tab's key or text, the
// program is checked; a newer change makes any earlier answer worthless.
import type { Diagnostic } from "../host/types";
import { Store } from "../state/store";

export const CHECK_DELAY_MS = 450;

export class CheckScheduler {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private generation = 0;

  constructor(
    private readonly check: (source: string) => Promise<Diagnostic[]>,
    private readonly store: (key: string, diagnostics: Diagnostic[]) => void,
    private readonly fail: (error: unknown) => void,
  ) {}

  // The active tab's key or text changed.
  changed(key: string, content: string): void {
    this.cancel();
    const generation = this.generation;
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.check(content).then(
        (diagnostics) => {
          if (generation === this.generation) this.store(key, diagnostics);
        },
        (error: unknown) => {
          if (generation === this.generation) this.fail(error);
        },
      );
    }, CHECK_DELAY_MS);
  }

  // Drops the pending check and any answer still on its way.
  cancel(): void {
    this.generation += 1;
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }
}

// What the check while typing found, by tab.
export class Checks extends Store<ReadonlyMap<string, Diagnostic[]>> {
  private readonly scheduler: CheckScheduler;

  constructor(check: (source: string) => Promise<Diagnostic[]>, fail: (error: unknown) => void) {
    super(new Map());
    this.scheduler = new CheckScheduler(check, (key, found) => this.update((map) => new Map(map).set(key, found)), fail);
  }

  // The active tab as it is now; none stops checking.
  follow(tab: { key: string; content: string } | undefined): void {
    if (tab) this.scheduler.changed(tab.key, tab.content);
    else this.scheduler.cancel();
  }

  cancel(): void {
    this.scheduler.cancel();
  }
}
