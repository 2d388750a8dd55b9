// The tab strip as the program keeps it for the life of its process, so that a page whose own
// process ended comes back with the same tabs, in the same order, with the same one active.
// Only in memory: the recovery file is what outlives the program.
import type { KeptSession } from "../host/types";
import { AUTOSAVE_DELAY_MS } from "./recovery";
import { activeTab, type Tab } from "./tabs";

// What keep_session is sent: every tab, modified or not.
export interface Strip {
  tabs: {
    key: string;
    name: string;
    content: string;
    saved: string;
    fileId: string | null;
    path: string | null;
    stopLines: readonly number[];
    readOnly?: true;
  }[];
  active: string | null;
}

export function stripOf(tabs: readonly Tab[], activeKey: string | null, stopLines: (key: string) => readonly number[]): Strip {
  return {
    tabs: tabs.map((tab) => ({
      key: tab.key,
      name: tab.name,
      content: tab.content,
      saved: tab.saved,
      fileId: tab.fileId ?? null,
      path: tab.path ?? null,
      stopLines: stopLines(tab.key),
      ...(tab.readOnly ? { readOnly: true as const } : {}),
    })),
    active: activeTab(tabs, activeKey)?.key ?? null,
  };
}

// The kept strip as tabs again. A kept active key that names no tab leaves the first active.
export function tabsOfSession(session: KeptSession): { tabs: Tab[]; active: string | null; stopLines: Map<string, number[]> } {
  const tabs = session.tabs.map(({ key, name, content, saved, file_id, path, read_only }): Tab => {
    const tab: Tab = { key, name, content, saved };
    if (file_id !== null && path !== null) Object.assign(tab, { fileId: file_id, path });
    if (read_only) tab.readOnly = true;
    return tab;
  });
  const stopLines = new Map(session.tabs.filter((tab) => tab.stop_lines.length > 0).map((tab) => [tab.key, tab.stop_lines]));
  const active = tabs.some((tab) => tab.key === session.active) ? session.active : null;
  return { tabs, active, stopLines };
}

// Anything but the texts typed: the tabs and their order, names, documents, saved texts, stopping
// points and the active one. A change of these is sent at once; typing goes with the autosave's
// cadence.
function sameShape(a: Strip, b: Strip): boolean {
  return (
    a.active === b.active &&
    a.tabs.length === b.tabs.length &&
    a.tabs.every((tab, i) => {
      const other = b.tabs[i];
      return (
        tab.key === other.key &&
        tab.name === other.name &&
        tab.saved === other.saved &&
        tab.fileId === other.fileId &&
        tab.path === other.path &&
        tab.stopLines.length === other.stopLines.length &&
        tab.stopLines.every((line, j) => line === other.stopLines[j])
      );
    })
  );
}

const sameTexts = (a: Strip, b: Strip) => a.tabs.every((tab, i) => tab.content === b.tabs[i].content);

// Sends the strip when it changes: at once when more than its texts changed, a moment after
// typing stops otherwise, or when flushed. The host answers at once and keeps only the newest.
export class SessionKeeper {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private sent: Strip | null = null;
  private waiting: Strip | null = null;

  constructor(
    private readonly send: (strip: Strip) => Promise<void>,
    private readonly delayMs = AUTOSAVE_DELAY_MS,
  ) {}

  changed(strip: Strip): void {
    const sent = this.sent;
    if (sent && sameShape(strip, sent) && sameTexts(strip, sent)) {
      this.waiting = null; // back to what was sent
      this.stopTimer();
      return;
    }
    this.waiting = strip;
    if (!sent || !sameShape(strip, sent)) {
      this.flush();
    } else {
      this.stopTimer();
      this.timer = setTimeout(() => this.flush(), this.delayMs);
    }
  }

  flush(): void {
    this.stopTimer();
    const strip = this.waiting;
    this.waiting = null;
    if (!strip) return;
    this.sent = strip;
    // A strip that could not be kept leaves none kept: a new page then takes the recovery
    // file's tabs, which the autosave keeps and reports.
    this.send(strip).catch(() => {});
  }

  private stopTimer(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }
}
