// One notification at a time: a new text replaces the shown one and restarts its timer.
export const NOTIFICATION_MS = 6500;

export class Notifier {
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly show: (text: string) => void) {}

  notify(text: string): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.show(text);
    this.timer = setTimeout(() => this.dismiss(), NOTIFICATION_MS);
  }

  dismiss(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
    this.show("");
  }
}
