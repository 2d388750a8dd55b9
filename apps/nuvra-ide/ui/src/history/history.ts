// A tab's history as the program keeps it: a snapshot at each run, the words that say how each
// ended, and which lines of a snapshot differ from the text in the tab now.
import type { Language, Texts } from "../i18n/texts";
import { Store } from "../state/store";

export type Ending = "finished" | "output" | "diagnostic" | "stopped" | "budget";

export interface SnapshotInfo {
  id: number;
  at: number; // milliseconds since 1970
  ending: Ending;
  code: string;
  line: number;
  budget: string;
  checks: boolean | null; // a lesson task's checks, when it was one
  bytes: number;
}

export interface HistoryTab {
  key: string;
  fileId?: string;
}

export const ran = (s: SnapshotInfo): boolean => s.ending === "finished" || s.ending === "output";

// The Turkmen ordinal ending of a number as it is read aloud: the last word spoken decides it
// (4-nji from "dördünji", 6-njy from "altynjy", 10-njy from "onunjy", 100-nji from "ýüzünji").
export function turkmenOrdinal(n: number): string {
  const backUnits = [6, 9]; // altynjy, dokuzynjy
  const backTens = [1, 3, 4, 6, 9]; // onunjy, otuzynjy, kyrkynjy, altmyşynjy, togsanynjy
  let back: boolean;
  if (n % 10 !== 0) back = backUnits.includes(n % 10);
  else if (n % 100 !== 0) back = backTens.includes((n % 100) / 10);
  else back = n % 1_000_000 === 0 && n !== 0; // ýüzünji, müňünji; millionynjy
  return `${n}-${back ? "njy" : "nji"}`;
}

// How a snapshot's run ended, in words: "işledi", "ýalňyşlyk E210, 4-nji setir", "duruzyldy".
export function outcomeWords(s: SnapshotInfo, t: Texts, language: Language): string {
  const words =
    s.ending === "diagnostic" || s.ending === "budget"
      ? (s.ending === "budget" ? t.historyBudget : t.historyError)
          .replace("{code}", s.code)
          .replace("{line}", language === "tk" ? turkmenOrdinal(s.line) : String(s.line))
      : s.ending === "stopped"
        ? t.historyStopped
        : t.historyRan;
  return s.checks === true ? `${words} · ${t.historyPassed}` : words;
}

// When, as the child reads a clock: the time today, else the date and the time.
export function whenText(at: number, now: number, language: Language): string {
  const date = new Date(at);
  const locale = language === "tk" ? "tk-TM" : "en-GB";
  const time = date.toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit", second: "2-digit" });
  return new Date(now).toDateString() === date.toDateString() ? time : `${date.toLocaleDateString(locale)} ${time}`;
}

// Above this many pairs of lines compared, the lines between the common start and end are all
// marked: a program of a child is far smaller.
const MAX_COMPARED = 4_000_000;

// The lines (1-based) of `before` that are not in `after`, and those of `after` not in `before`,
// by their longest common run of lines.
export function changedLines(before: string, after: string): { before: Set<number>; after: Set<number> } {
  const a = before.split("\n");
  const b = after.split("\n");
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start++;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA--;
    endB--;
  }
  const changed = { before: new Set<number>(), after: new Set<number>() };
  const n = endA - start;
  const m = endB - start;
  if (n * m > MAX_COMPARED) {
    for (let i = start; i < endA; i++) changed.before.add(i + 1);
    for (let j = start; j < endB; j++) changed.after.add(j + 1);
    return changed;
  }
  // lengths[i][j]: the longest common run of a[start+i..] and b[start+j..]
  const lengths = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      lengths[i][j] = a[start + i] === b[start + j] ? lengths[i + 1][j + 1] + 1 : Math.max(lengths[i + 1][j], lengths[i][j + 1]);
    }
  }
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[start + i] === b[start + j]) {
      i++;
      j++;
    } else if (j >= m || (i < n && lengths[i + 1][j] >= lengths[i][j + 1])) {
      changed.before.add(start + i++ + 1);
    } else {
      changed.after.add(start + j++ + 1);
    }
  }
  return changed;
}

export interface HistoryState {
  tabKey: string | null; // whose history is shown
  list: SnapshotInfo[]; // oldest first
  selected: number | null;
  text: string | null; // the selected snapshot's
}

export interface HistoryHost {
  invoke<T>(command: string, args?: object): Promise<T>;
}

const EMPTY: HistoryState = { tabKey: null, list: [], selected: null, text: null };

export class HistoryStore extends Store<HistoryState> {
  private asked = 0; // answers to an older question are dropped

  constructor(private readonly host: HistoryHost) {
    super(EMPTY);
  }

  // The tab's snapshots, the newest selected (or the one selected before, while it is there).
  async load(tab: HistoryTab | undefined): Promise<void> {
    const asked = ++this.asked;
    if (!tab) return this.update(() => EMPTY);
    const list = await this.host.invoke<SnapshotInfo[]>("list_snapshots", { tab: tab.key, fileId: tab.fileId });
    if (asked !== this.asked) return;
    const before = this.get();
    const keep = before.tabKey === tab.key && list.some((s) => s.id === before.selected) ? before.selected : null;
    this.update(() => ({ tabKey: tab.key, list, selected: keep, text: keep === null ? null : before.text }));
    const newest = list.at(-1);
    if (keep === null && newest) await this.select(tab, newest.id);
  }

  async select(tab: HistoryTab, id: number): Promise<void> {
    const asked = ++this.asked;
    this.update((s) => ({ ...s, selected: id }));
    const text = await this.textOf(tab, id);
    if (asked === this.asked) this.update((s) => ({ ...s, text }));
  }

  textOf(tab: HistoryTab, id: number): Promise<string> {
    return this.host.invoke<string>("snapshot_text", { tab: tab.key, fileId: tab.fileId, id });
  }

  // The text of the newest snapshot that ran, asked for afresh; null when none ran.
  async lastRan(tab: HistoryTab): Promise<string | null> {
    const list = await this.host.invoke<SnapshotInfo[]>("list_snapshots", { tab: tab.key, fileId: tab.fileId });
    const last = list.filter(ran).at(-1);
    return last ? this.textOf(tab, last.id) : null;
  }
}
