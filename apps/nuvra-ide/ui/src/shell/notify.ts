// One notification at a time: a new text replaces the shown one and restarts its timer. The
// store's value is the text shown, empty when none is.
import { Store } from "../state/store";

export const NOTIFICATION_MS = 6500;

export class Notifier extends Store<string> {
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor() {
    super("");
  }

  readonly notify = (text: string): void => {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.update(() => text);
    this.timer = setTimeout(() => this.dismiss(), NOTIFICATION_MS);
  };

  readonly dismiss = (): void => {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    this.update(() => "");
  };
}
