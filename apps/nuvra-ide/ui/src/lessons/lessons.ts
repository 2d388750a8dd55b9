// The lesson open in the window: its tasks and how far the child got in each, the task shown,
// the hints asked for, the check under way and the last verdict. Progress goes to the program
// whole after each check; a file it could not read was set aside and the child is told.
import type { Lesson, LessonProgress, LessonTask, TaskProgress, TaskVerdict } from "../host/types";
import type { Texts } from "../i18n/texts";
import { messageOf } from "../host/host";
import { Store } from "../state/store";
import { newRunId } from "../run/run";

export type TaskState = "new" | "tried" | "done";

// A tab opened with Start carries its task, so that Check knows what to check.
export interface TaskBinding {
  lessonId: string;
  taskId: string;
}

export interface LastCheck {
  lessonId: string;
  taskId: string;
  verdict: TaskVerdict;
}

export interface LessonsState {
  visible: boolean; // the view is in the side bar
  opening: boolean;
  lesson: Lesson | null;
  progress: Readonly<Record<string, TaskProgress>>; // by task id
  selected: string | null; // the task whose text is shown
  hints: Readonly<Record<string, number>>; // hints shown, by task id
  checking: (TaskBinding & { runId: string }) | null;
  lastCheck: LastCheck | null;
  celebrating: string | null; // a task just done, for a moment
}

const CLOSED: LessonsState = {
  visible: false,
  opening: false,
  lesson: null,
  progress: {},
  selected: null,
  hints: {},
  checking: null,
  lastCheck: null,
  celebrating: null,
};

export const CELEBRATION_MS = 2_600;
// Where the page remembers the pack last opened, to open it again at the next start.
export const LAST_LESSON_KEY = "nuvra.lesson";

export interface LessonsHost {
  invoke<T>(command: string, args?: object): Promise<T>;
  notify(text: string): void;
  texts(): Texts;
}

// What the lessons change around them: a task's tab, and the check in sight.
export interface LessonsSurroundings {
  openTask(binding: TaskBinding, name: string, code: string): void;
  checkInSight(): void;
  storage?: Pick<Storage, "getItem" | "setItem" | "removeItem">;
}

export const stateOf = (progress: TaskProgress | undefined): TaskState => (!progress ? "new" : progress.done ? "done" : "tried");

export class LessonsStore extends Store<LessonsState> {
  private celebrationTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly host: LessonsHost,
    private readonly around: LessonsSurroundings,
  ) {
    super(CLOSED);
  }

  task(taskId: string | null): LessonTask | undefined {
    return this.get().lesson?.tasks.find((task) => task.id === taskId);
  }

  toggle(): void {
    this.update((s) => ({ ...s, visible: !s.visible }));
  }

  hide(): void {
    this.update((s) => (s.visible ? { ...s, visible: false } : s));
  }

  select(taskId: string): void {
    this.update((s) => (s.selected === taskId ? s : { ...s, selected: taskId }));
  }

  showHint(taskId: string): void {
    const task = this.task(taskId);
    if (!task) return;
    this.update((s) => ({ ...s, hints: { ...s.hints, [taskId]: Math.min((s.hints[taskId] ?? 0) + 1, task.hints.length) } }));
  }

  // A pack by its path, or (without one) through the file dialog. A pack that cannot be used is
  // told in one sentence, and the lesson shown stays.
  async open(path: string | null, quiet = false): Promise<void> {
    if (this.get().opening) return;
    this.update((s) => ({ ...s, opening: true }));
    try {
      const lesson = await this.host.invoke<Lesson | null>("open_lesson", { path });
      if (!lesson) return;
      const progress = await this.host.invoke<LessonProgress>("lesson_progress", { lessonId: lesson.lesson_id });
      const t = this.host.texts();
      if (progress.set_aside) this.host.notify(t.progressSetAside.replace("{path}", progress.set_aside));
      if (progress.unreadable) this.host.notify(t.progressUnreadable.replace("{path}", progress.unreadable));
      const byId: Record<string, TaskProgress> = {};
      for (const task of progress.tasks) byId[task.id] = task;
      const first = lesson.tasks.find((task) => !byId[task.id]?.done) ?? lesson.tasks[0];
      this.update((s) => ({
        ...s,
        visible: true,
        lesson,
        progress: byId,
        selected: first?.id ?? null,
        hints: {},
        lastCheck: null,
        celebrating: null,
      }));
      this.around.storage?.setItem(LAST_LESSON_KEY, lesson.path);
    } catch (error) {
      if (quiet) this.around.storage?.removeItem(LAST_LESSON_KEY);
      else this.host.notify(messageOf(error));
    } finally {
      this.update((s) => ({ ...s, opening: false }));
    }
  }

  // The pack open before the program last ended, if it can still be read; nothing is said when
  // it cannot (the stick was taken out).
  reopenLast(): Promise<void> {
    const path = this.around.storage?.getItem(LAST_LESSON_KEY);
    return path ? this.open(path, true) : Promise.resolve();
  }

  // Start: the task's tab, with the program last checked, else the task's starting code.
  start(taskId: string): void {
    const { lesson, progress } = this.get();
    const task = this.task(taskId);
    if (!lesson || !task) return;
    this.select(taskId);
    this.around.openTask({ lessonId: lesson.lesson_id, taskId }, `${task.id}.zh`, progress[taskId]?.program ?? task.start);
  }

  // The task a tab is for: the one whose Start opened it, else the one whose file name it has
  // (the task's tab after a restart, or its program saved and opened again).
  taskOf(tab: { name: string; task?: TaskBinding } | undefined): TaskBinding | undefined {
    const lesson = this.get().lesson;
    if (!tab || tab.task || !lesson) return tab?.task;
    const task = lesson.tasks.find((each) => `${each.id}.zh` === tab.name);
    return task && { lessonId: lesson.lesson_id, taskId: task.id };
  }

  // Check: every check of the tab's task, one at a time with runs. The verdict is shown, the
  // program kept, and a task whose checks all pass is done.
  // `tab` names the tab whose snapshot the program keeps of the check.
  async check(binding: TaskBinding | undefined, source: string, busy: boolean, tab?: { tab: string; fileId?: string }): Promise<void> {
    const { lesson, checking } = this.get();
    if (checking || busy) return;
    if (!binding || !lesson || binding.lessonId !== lesson.lesson_id || !this.task(binding.taskId)) {
      this.host.notify(this.host.texts().checkNoTask);
      return;
    }
    const runId = newRunId();
    this.update((s) => ({ ...s, checking: { ...binding, runId }, selected: binding.taskId }));
    this.around.checkInSight();
    try {
      const verdict = await this.host.invoke<TaskVerdict>("check_task", { lessonId: binding.lessonId, taskId: binding.taskId, source, runId, ...tab });
      this.checked(binding, source, verdict);
    } catch (error) {
      this.host.notify(messageOf(error));
    } finally {
      this.update((s) => (s.checking?.runId === runId ? { ...s, checking: null } : s));
    }
  }

  stop(): Promise<void> {
    const runId = this.get().checking?.runId;
    return runId ? this.host.invoke<void>("stop_program", { runId }).catch(() => {}) : Promise.resolve();
  }

  private checked(binding: TaskBinding, source: string, verdict: TaskVerdict): void {
    const lessonNow = this.get().lesson;
    if (lessonNow?.lesson_id !== binding.lessonId) return; // another pack was opened meanwhile
    if (verdict.cancelled) {
      this.update((s) => ({ ...s, lastCheck: { ...binding, verdict } }));
      return;
    }
    const before = this.get().progress[binding.taskId];
    const done = (before?.done ?? false) || verdict.passed;
    const firstDone = verdict.passed && !before?.done;
    this.update((s) => ({
      ...s,
      lastCheck: { ...binding, verdict },
      progress: { ...s.progress, [binding.taskId]: { id: binding.taskId, done, program: source } },
      celebrating: firstDone ? binding.taskId : s.celebrating,
    }));
    if (firstDone) {
      clearTimeout(this.celebrationTimer);
      this.celebrationTimer = setTimeout(() => this.update((s) => (s.celebrating ? { ...s, celebrating: null } : s)), CELEBRATION_MS);
    }
    void this.saveProgress(binding.lessonId);
  }

  private async saveProgress(lessonId: string): Promise<void> {
    const { lesson, progress } = this.get();
    if (!lesson) return;
    const tasks = lesson.tasks.flatMap((task) => (progress[task.id] ? [progress[task.id]] : []));
    try {
      await this.host.invoke("save_lesson_progress", { lessonId, tasks });
    } catch (error) {
      this.host.notify(`${this.host.texts().progressNotSaved} ${messageOf(error)}`.trim());
    }
  }
}
