// Handing work in to a folder (a USB stick), and a teacher's view of a class folder: the table the
// host reads, sorted as the teacher asks, each child's work opened read-only in a tab.
import { messageOf } from "../host/host";
import type { Language, Texts } from "../i18n/texts";
import { Store } from "../state/store";
import { newKey, type Tab } from "../files/tabs";
import type { LessonsState, TaskBinding } from "../lessons/lessons";

export type CellState = "done" | "tried" | "handedIn" | "missing";

export interface ClassCell {
  state: CellState;
  passed: number;
  checks: number;
  file: string;
  at: number;
}

export interface ClassColumn {
  lessonId: string;
  lessonTitle: string;
  taskId: string; // empty for a program handed in without a task
  title: string;
  number: number;
}

export type UnreadableReason = "not_a_file" | "too_large" | "torn" | "foreign" | "hostile" | "system";

export interface ClassTable {
  folder: string;
  columns: ClassColumn[];
  rows: { child: string; cells: ClassCell[] }[];
  unreadable: { file: string; reason: UnreadableReason; detail: string }[];
  skipped: number;
}

// A snapshot of the child's history, as the history keeps it.
export interface HandedInSnapshot {
  at: number;
  text: string;
  ending: "finished" | "output" | "diagnostic" | "stopped" | "budget";
  code: string;
  line: number;
  budget: string;
  checks: boolean | null;
}

// One child's hand-in, as its file has it.
export interface HandedInWork {
  child: string;
  handedIn: number;
  lesson: { id: string; title: string } | null;
  task: { id: string; title: string; number: number } | null;
  program: { name: string; text: string };
  checks: { passed: boolean }[];
  snapshots: HandedInSnapshot[];
}

// What is handed in: the tab's program (its history goes with it), and for a lesson's task its
// place and its checks.
export interface WorkToHandIn {
  tab: string;
  fileId?: string;
  name: string;
  content: string;
  lesson?: { id: string; title: string };
  task?: { id: string; title: string; number: number };
  checks?: boolean[];
}

// A lesson task's place and its checks as last run, for handing in its tab: the last check's
// verdicts while the page has them, else all passed for a task that is done.
export function taskPart(state: LessonsState, binding: TaskBinding | undefined): Pick<WorkToHandIn, "lesson" | "task" | "checks"> {
  const lesson = state.lesson;
  const index = binding && lesson?.lesson_id === binding.lessonId ? lesson.tasks.findIndex((t) => t.id === binding.taskId) : -1;
  if (!lesson || !binding || index < 0) return {};
  const task = lesson.tasks[index];
  const last = state.lastCheck;
  const checked = last && last.lessonId === binding.lessonId && last.taskId === binding.taskId && !last.verdict.cancelled;
  const checks = checked ? last.verdict.checks.map((c) => c.passed) : state.progress[task.id]?.done ? Array<boolean>(task.checks).fill(true) : [];
  return { lesson: { id: lesson.lesson_id, title: lesson.title }, task: { id: task.id, title: task.title, number: index + 1 }, checks };
}

// -1 sorts by the child's name; else by that column's cells.
export interface Sorting {
  column: number;
  descending: boolean;
}

export interface ClassState {
  table: ClassTable | null;
  sorting: Sorting;
  asking: WorkToHandIn | null; // the name is being asked before handing this in
  busy: boolean;
}

const RANK: Record<CellState, number> = { missing: 0, handedIn: 1, tried: 2, done: 3 };

// A cell's place in a sort: not handed in, handed in, tried (by the share of checks passed), done.
function cellRank(cell: ClassCell): number {
  return RANK[cell.state] + (cell.state === "tried" && cell.checks > 0 ? cell.passed / cell.checks / 2 : 0);
}

const byName = (a: string, b: string) => a.localeCompare(b, "tk");

// The rows in the order asked for; equal cells keep the children's names in order.
export function sortedRows(table: ClassTable, sorting: Sorting): ClassTable["rows"] {
  const sign = sorting.descending ? -1 : 1;
  return [...table.rows].sort((a, b) => {
    if (sorting.column < 0) return sign * byName(a.child, b.child);
    const rank = cellRank(a.cells[sorting.column]) - cellRank(b.cells[sorting.column]);
    return rank !== 0 ? sign * rank : byName(a.child, b.child);
  });
}

export function cellText(cell: ClassCell, t: Texts): string {
  if (cell.state === "done") return t.cellDone;
  if (cell.state === "handedIn") return t.cellHandedIn;
  if (cell.state === "missing") return t.cellMissing;
  return t.cellTried.replace("{passed}", String(cell.passed)).replace("{checks}", String(cell.checks));
}

export function reasonText(reason: UnreadableReason, t: Texts): string {
  const texts: Record<UnreadableReason, string> = {
    not_a_file: t.reasonNotAFile,
    too_large: t.reasonTooLarge,
    torn: t.reasonTorn,
    foreign: t.reasonForeign,
    hostile: t.reasonHostile,
    system: t.reasonSystem,
  };
  return texts[reason];
}

// A handed-in program as a tab of its own: read-only, never taken for unsaved work.
export function workTab(work: HandedInWork): Tab {
  const { name, text } = work.program;
  return { key: newKey(), name: `${work.child} · ${name}`, content: text, saved: text, readOnly: true };
}

export interface ClassroomHost {
  invoke<T>(command: string, args?: object): Promise<T>;
  notify(text: string): void;
  texts(): Texts;
  language(): Language;
  rememberChildName(name: string): void;
  showClass(): void;
  openTab(tab: Tab, work: HandedInWork): void;
}

export class Classroom extends Store<ClassState> {
  // The history of each read-only tab, from its hand-in.
  private readonly histories = new Map<string, HandedInSnapshot[]>();

  constructor(private readonly host: ClassroomHost) {
    super({ table: null, sorting: { column: -1, descending: false }, asking: null, busy: false });
  }

  // The name is asked each time, filled in with the one given last.
  readonly askHandIn = (work: WorkToHandIn): void => this.update((s) => ({ ...s, asking: work }));
  readonly cancelHandIn = (): void => this.update((s) => (s.asking ? { ...s, asking: null } : s));

  async handIn(child: string): Promise<void> {
    const work = this.get().asking;
    const name = child.trim();
    if (!work || !name) return;
    this.host.rememberChildName(name);
    this.update((s) => ({ ...s, asking: null }));
    try {
      const written = await this.host.invoke<{ path: string; file: string } | null>("hand_in", { child: name, ...work });
      if (written) this.host.notify(this.host.texts().handedIn.replace("{file}", written.file));
    } catch (error) {
      this.host.notify(messageOf(error));
    }
  }

  // With no folder, the person picks one; a cancelled dialog leaves the table shown as it was.
  async openClass(folder?: string): Promise<void> {
    this.update((s) => ({ ...s, busy: true }));
    try {
      const table = await this.host.invoke<ClassTable | null>("open_class", folder ? { folder } : {});
      if (table) this.update((s) => ({ ...s, table, sorting: { column: -1, descending: false } }));
      this.host.showClass();
    } catch (error) {
      this.host.notify(messageOf(error));
    } finally {
      this.update((s) => ({ ...s, busy: false }));
    }
  }

  // The same column again turns its order round.
  readonly sortBy = (column: number): void =>
    this.update((s) => ({
      ...s,
      sorting: { column, descending: s.sorting.column === column ? !s.sorting.descending : column >= 0 },
    }));

  async openWork(file: string): Promise<void> {
    const table = this.get().table;
    if (!table || !file) return;
    try {
      const work = await this.host.invoke<HandedInWork>("class_work", { folder: table.folder, file });
      const tab = workTab(work);
      this.histories.set(tab.key, work.snapshots);
      this.host.openTab(tab, work);
    } catch (error) {
      this.host.notify(messageOf(error));
    }
  }

  // The history view asks the host for a tab's snapshots ("list_snapshots", "snapshot_text"); a
  // handed-in tab's come from its file, numbered from 1. Null for any other tab.
  historyAnswer(command: string, args: { tab?: string; id?: number }): Promise<unknown> | null {
    const snapshots = args.tab === undefined ? undefined : this.histories.get(args.tab);
    if (!snapshots) return null;
    if (command === "list_snapshots") {
      return Promise.resolve(snapshots.map(({ text, ...info }, index) => ({ id: index + 1, ...info, bytes: new TextEncoder().encode(text).length })));
    }
    if (command === "snapshot_text") {
      const snapshot = snapshots[(args.id ?? 0) - 1];
      return snapshot ? Promise.resolve(snapshot.text) : Promise.reject(new Error("Bu nusga tapylmady."));
    }
    return null;
  }

  async saveCsv(): Promise<void> {
    const table = this.get().table;
    if (!table) return;
    try {
      if (await this.host.invoke<boolean>("save_class_csv", { folder: table.folder, language: this.host.language() })) {
        this.host.notify(this.host.texts().saved);
      }
    } catch (error) {
      this.host.notify(messageOf(error));
    }
  }
}
