// The lines where a slow or stepping run pauses, per open tab. The editor moves them with the
// text and reports where they went; a closed tab's go with it.
import { Store } from "../state/store";

export type StopLines = readonly number[];
const NONE: StopLines = [];

export class StopPoints extends Store<ReadonlyMap<string, StopLines>> {
  constructor() {
    super(new Map());
  }

  of(key: string | undefined): StopLines {
    return (key && this.get().get(key)) || NONE;
  }

  toggle(key: string, line: number): StopLines {
    const lines = this.of(key);
    this.moved(key, lines.includes(line) ? lines.filter((l) => l !== line) : [...lines, line]);
    return this.of(key);
  }

  // The tab's lines as they are now, each once, in order.
  moved(key: string, lines: readonly number[]): void {
    const next = [...new Set(lines)].sort((a, b) => a - b);
    const now = this.of(key);
    if (next.length === now.length && next.every((line, i) => line === now[i])) return;
    this.update((all) => {
      const changed = new Map(all);
      if (next.length === 0) changed.delete(key);
      else changed.set(key, next);
      return changed;
    });
  }

  forget(key: string): void {
    this.moved(key, []);
  }
}
