// The page's stores, made once and wired to each other and to the host. Components read them
// and call their operations; host answers and events change them directly, as they arrive.
import { Announcer, checkNews, runNews } from "./announcer";
import { acknowledgeClose, destroyWindow, inHost, invoke, listen, messageOf, zoomPage } from "../host/host";
import type { Diagnostic, HostDocument } from "../host/types";
import { TEXTS } from "../i18n/texts";
import { applySettings, SettingsStore, steppedZoom } from "../settings/settings";
import { Store } from "../state/store";
import { START_EXAMPLE } from "../examples/examples";
import { Autosaver } from "../files/recovery";
import { SessionKeeper, stripOf } from "../files/session";
import { exampleTab, type Tab } from "../files/tabs";
import { Workbench } from "../files/workbench";
import { Checks } from "../editor/checker";
import { currentDiagnostics } from "../editor/diagnostics";
import type { Suggestion } from "../editor/didYouMean";
import { releaseModel, type EditorAction, type EditorApi } from "../editor/EditorArea";
import { base64Of, drawingPng } from "../graphics/png";
import { layoutHeight, Panel } from "../run/panel";
import { RunStore } from "../run/runStore";
import { StopPoints } from "../run/stopPoints";
import { finishUpdate, Updates } from "../updates/updates";
import { LessonsStore } from "../lessons/lessons";
import { newKey } from "../files/tabs";
import { Classroom, taskPart } from "../class/classroom";
import { Notifier } from "./notify";
import { HistoryStore } from "../history/history";

// Asks for the keyboard to go where it belongs (the question's answer field, else the editor)
// once the page has drawn: the value counts the requests.
export class FocusRequests extends Store<number> {
  constructor() {
    super(0);
  }
  readonly ask = (): void => this.update((n) => n + 1);
}

// Where the caret is in the editor shown; only the status bar reads it.
export interface Caret {
  line: number;
  column: number;
}
export class CaretStore extends Store<Caret> {
  constructor() {
    super({ line: 1, column: 1 });
  }
  readonly moved = (line: number, column: number): void =>
    this.update((caret) => (caret.line === line && caret.column === column ? caret : { line, column }));
}

// The drawing area's colour as shown: the theme's, or the canvas chosen.
const canvasColour = () => getComputedStyle(document.documentElement).getPropertyValue("--canvas").trim() || "#ffffff";

export function createPage() {
  const settings = new SettingsStore();
  const notifications = new Notifier();
  const notify = notifications.notify;
  const texts = () => TEXTS[settings.get().language];
  // Runs an action of the child's; a failure is shown.
  const shown = (action: () => Promise<void>) => action().catch((error: unknown) => notify(messageOf(error)));
  const focus = new FocusRequests();
  const caret = new CaretStore();
  let editor: EditorApi | null = null; // while an editor is on the page
  let keyboardFallback: HTMLElement | null = null; // the New button, while no tab is open
  const workbench = new Workbench(exampleTab(START_EXAMPLE), { invoke, notify, texts }, !inHost);
  const panel = new Panel(layoutHeight(window.innerHeight));
  const stopPoints = new StopPoints();
  const runs = new RunStore(
    { invoke, listen },
    {
      inSight: () => {
        workbench.showView("editor");
        panel.show("output");
      },
      watching: () => panel.show("variables"),
      finished: (result) => panel.finished(result),
      ended: focus.ask,
      notify,
      tooLongText: () => texts().inputTooLong,
    },
  );
  const lessons = new LessonsStore(
    { invoke, notify, texts },
    {
      // A task's tab is opened once; Start again shows it.
      openTask: (task, name, content) => {
        const open = workbench.get().tabs.find((tab) => tab.task?.lessonId === task.lessonId && tab.task.taskId === task.taskId);
        if (open) workbench.show(open.key);
        else workbench.add({ key: newKey(), name, content, saved: "", task });
      },
      checkInSight: () => {
        workbench.showView("editor");
        panel.show("check");
      },
      storage: inHost ? window.localStorage : undefined,
    },
  );
  // The page's scale follows the settings from the first drawing on.
  let zoomShown = settings.get().zoom;
  if (zoomShown !== 1) zoomPage(zoomShown);
  settings.subscribe(() => {
    if (settings.get().zoom !== zoomShown) zoomPage((zoomShown = settings.get().zoom));
  });
  // A screen reader hears how each run goes.
  const announcer = new Announcer();
  let runBefore = runs.get();
  runs.subscribe(() => {
    const now = runs.get();
    for (const { text, urgent } of runNews(runBefore, now, texts())) announcer.say(text, urgent);
    runBefore = now;
  });
  let checkBefore = lessons.get().lastCheck;
  lessons.subscribe(() => {
    const { lastCheck } = lessons.get();
    const news = checkNews(checkBefore, lastCheck, texts());
    if (news) announcer.say(news);
    checkBefore = lastCheck;
  });
  const classroom = new Classroom({
    invoke,
    notify,
    texts,
    language: () => settings.get().language,
    rememberChildName: (childName) => settings.change({ childName }),
    showClass: () => workbench.showView("class"),
    openTab: (tab) => workbench.add(tab),
  });
  const checks = new Checks(
    (source) => invoke<Diagnostic[]>("check_program", { source }),
    (error) => notify(messageOf(error)),
  );

  // Unsaved work goes to the host a moment after typing stops, and at once on switching tabs,
  // running, and when a question about it closes. A failure is told once, in the child's
  // language with the system's words after it; the status bar shows it until work is kept again.
  const autosave = new Autosaver(
    (tabs) => invoke("save_recovery", { tabs }),
    (error) => notify(`${texts().autosaveFailed} ${messageOf(error)}`.trim()),
  );
  // The whole strip is kept in the program too, for a page whose process is replaced.
  const session = new SessionKeeper((strip) => invoke("keep_session", strip));
  const keepSession = () => {
    const { tabs, activeKey } = workbench.get();
    session.changed(stripOf(tabs, activeKey, (key) => stopPoints.of(key)));
  };
  let autosaving = false; // from when the kept work is back in the tabs
  // The program to show is asked for before the page first draws, so that the first picture
  // already has it.
  const started = inHost
    ? workbench.start(START_EXAMPLE.code).then((kept) => {
        for (const tab of kept?.tabs ?? []) stopPoints.moved(tab.key, tab.stop_lines);
      })
    : null;

  // The tab's snapshots; a text gone back to waits for the editor when the history hides it.
  const history = new HistoryStore({
    invoke: <T,>(command: string, args?: object) =>
      (classroom.historyAnswer(command, args ?? {}) as Promise<T> | null) ?? invoke<T>(command, args),
  });
  let pendingText: { key: string; text: string } | null = null;
  const putBack = (text: string) => {
    const tab = workbench.active();
    if (!tab || tab.readOnly) return; // handed-in work stays as it was handed in
    workbench.showView("editor");
    if (editor?.setText(tab.key, text)) return;
    pendingText = { key: tab.key, text };
  };

  const stopRun = async () => {
    if (runs.runId) await invoke("stop_program", { runId: runs.runId }).catch(() => {});
    await lessons.stop();
  };
  // Before an update restarts the program: every tab settled, nothing changed meanwhile, no run.
  const updates = new Updates({
    invoke: (command) => invoke(command),
    listen,
    prepareRestart: async () => {
      if (!(await workbench.settleAll(true))) return false;
      await stopRun();
      await autosave.clear();
      return true;
    },
  });

  let closing = false;
  const closeWindow = async () => {
    if (closing) return;
    closing = true;
    try {
      if (!(await workbench.settleAll(false))) return;
      await stopRun();
      await autosave.clear(); // every tab was saved or let go: nothing is left to restore
      await destroyWindow();
    } catch (error) {
      notify(messageOf(error));
    } finally {
      closing = false;
    }
  };

  // The check while typing follows the active tab; the keyboard comes back once a question
  // closed; unsaved work is kept. The editor may report many changes in one go: they are looked
  // at once, after it, and tabs are told apart as values (a changed tab is a new one), never by
  // comparing their texts.
  let checked: Tab | undefined;
  let asking = false;
  let shownKey: string | null = null;
  let following = false;
  const followWorkbench = () => {
    if (following) return;
    following = true;
    queueMicrotask(() => {
      following = false;
      const tab = workbench.active();
      if (tab !== checked) {
        checked = tab;
        checks.follow(inHost ? tab : undefined);
      }
      const askingNow = workbench.get().question !== null;
      if (asking && !askingNow) focus.ask();
      if (autosaving) {
        autosave.changed(workbench.get().tabs);
        keepSession();
        if ((asking && !askingNow) || (tab?.key ?? null) !== shownKey) {
          void autosave.flush();
          session.flush();
        }
      }
      asking = askingNow;
      shownKey = tab?.key ?? null;
    });
  };

  // A watched run goes on in a tab other than the one shown: the child is told which to stop.
  const watchedElsewhere = (): boolean => {
    const { watchedTab } = runs.get();
    if (watchedTab === null || watchedTab === workbench.active()?.key) return false;
    const name = workbench.get().tabs.find((tab) => tab.key === watchedTab)?.name ?? "";
    notify(texts().watchedElsewhere.replace("{name}", name));
    return true;
  };

  const save = (key: string | undefined, asNew: boolean) => {
    if (key) void workbench.save(key, asNew);
  };

  return {
    settings,
    notifications,
    announcer,
    focus,
    caret,
    workbench,
    autosave,
    panel,
    runs,
    stopPoints,
    checks,
    history,
    updates,
    lessons,
    classroom,
    notify,
    texts,
    closeWindow,

    newFile: () => workbench.newFile(),
    openFile: () => void workbench.openFile(),
    save,
    saveActive: (asNew: boolean) => save(workbench.active()?.key, asNew),
    stop: () => {
      void runs.stop();
      void lessons.stop();
    },

    // F8: every check of the active tab's task.
    check: () => {
      const tab = workbench.active();
      return lessons.check(lessons.taskOf(tab), tab?.content ?? "", runs.runId !== null || !workbench.get().ready, tab && { tab: tab.key, fileId: tab.fileId });
    },

    zoom: (direction: 1 | -1 | 0) => settings.change({ zoom: direction === 0 ? 1 : steppedZoom(settings.get().zoom, direction) }),
    // A tab's program, handed in once the child gives their name: the active tab, or from the
    // lessons view the tab of that task. A task's tab goes with its place and its checks.
    handIn(taskId?: string) {
      const { tabs } = workbench.get();
      const active = workbench.active();
      const forTask = (tab: Tab | undefined) => tab && lessons.taskOf(tab)?.taskId === taskId;
      const tab = taskId === undefined || forTask(active) ? active : (tabs.find(forTask) ?? active);
      if (!tab) return;
      const part = taskPart(lessons.get(), lessons.taskOf(tab));
      classroom.askHandIn({ tab: tab.key, fileId: tab.fileId, name: tab.name, content: tab.content, ...part });
    },

    // The diagnostics the active tab shows.
    diagnostics: () => currentDiagnostics(workbench.active(), runs.get().lastRun, checks.get()),

    async closeTab(key: string) {
      const closed = await workbench.closeTab(key, (leaving) => {
        if (workbench.active()?.key === leaving.key) editor?.showNoModel();
      });
      if (closed) {
        if (runs.get().watchedTab === key) void runs.stop(); // a run belongs to its tab
        releaseModel(key);
        stopPoints.forget(key);
        focus.ask(); // the close button went with its tab
      }
    },

    // Each editor made on the page finishes an update that restarted the program; null once it
    // is gone.
    editorStarted(api: EditorApi | null) {
      if (api) finishUpdate(inHost, (command) => invoke(command), notify);
      editor = api;
      // After the area has shown its tab, in the same drawing.
      if (api && pendingText) {
        queueMicrotask(() => {
          if (pendingText && editor?.setText(pendingText.key, pendingText.text)) pendingText = null;
        });
      }
    },

    editorAction: (action: EditorAction) => editor?.act(action),

    // The tab's text replaced by a snapshot's, in one change undo takes back; nothing is saved.
    goBackTo: putBack,

    // The active tab on one printed page, through the window's own printing; the tab is left
    // as it is.
    print: () =>
      shown(async () => {
        const tab = workbench.active();
        if (!tab) return;
        const { printSheet } = await import("../print/printSheet");
        const last = runs.get().lastRun;
        const ran = last && last.tabKey === tab.key ? last.result : null;
        const childName = settings.get().childName.trim();
        const sheet = printSheet(document, {
          name: tab.name,
          date: new Date(),
          pupil: childName || null,
          code: tab.content,
          run: ran && { output: ran.stdout, drawing: ran.graphics_svg, problem: ran.diagnostics[0] ?? null },
          language: settings.get().language,
          texts: texts(),
        });
        document.body.appendChild(sheet);
        try {
          await Promise.all([...sheet.querySelectorAll("img")].map((picture) => picture.decode().catch(() => {})));
          await invoke<boolean>("print_page");
        } finally {
          sheet.remove();
        }
      }),

    backToLastRan: () =>
      shown(async () => {
        const tab = workbench.active();
        if (!tab) return;
        const text = await history.lastRan({ key: tab.key, fileId: tab.fileId });
        if (text === null) notify(texts().noneRan);
        else putBack(text);
      }),

    reveal(d: Diagnostic) {
      workbench.showView("editor");
      editor?.reveal(d);
    },

    applySuggestion(suggestion: Suggestion, word: string) {
      workbench.showView("editor");
      editor?.replace(suggestion, word);
    },

    // What takes the keyboard when nothing has it and no tab is open.
    keyboardFallback(element: HTMLElement | null) {
      keyboardFallback = element;
    },

    // Where the keyboard goes when what had it is gone: the question's answer field while one
    // waits, else the editor, else (no tab left) the New button in its place.
    placeKeyboard() {
      const answerField = document.getElementById("program-answer") as HTMLInputElement | null;
      if (answerField && !answerField.disabled) answerField.focus();
      else if (editor) editor.focus();
      else keyboardFallback?.focus();
    },

    // F5: a paused run goes on; else a run at the slider's speed. A watched run is steered from
    // its own tab only.
    run: () => {
      if (watchedElsewhere()) return Promise.resolve();
      if (runs.paused) return runs.continue(settings.get().runSpeed);
      void autosave.flush();
      session.flush();
      const tab = workbench.active();
      return runs.run(tab, workbench.get().ready, settings.get().runSpeed, stopPoints.of(tab?.key));
    },

    // F10: a run that pauses before its first statement, or its next step.
    step: () => {
      if (watchedElsewhere()) return Promise.resolve();
      if (!runs.runId) {
        void autosave.flush();
        session.flush();
      }
      const tab = workbench.active();
      return runs.step(tab, workbench.get().ready, stopPoints.of(tab?.key));
    },

    // Shift+F10: the paused run one statement back.
    stepBack: () => (watchedElsewhere() ? Promise.resolve() : runs.stepBack()),

    setSpeed(speed: number) {
      settings.change({ runSpeed: speed });
      void runs.speedChanged(speed);
    },

    toggleStop(key: string, line: number) {
      void runs.stopLinesChanged(key, stopPoints.toggle(key, line));
    },

    // A stopping point asked for where no statement runs, on that line or after it.
    stopRefused: () => notify(texts().stopPointNowhere),

    stopLinesMoved(key: string, lines: number[]) {
      stopPoints.moved(key, lines);
      void runs.stopLinesChanged(key, stopPoints.of(key));
    },

    async openFolder() {
      const path = await workbench.openFolder(settings.get().defaultFolder);
      if (path) settings.change({ defaultFolder: path });
    },

    copyOutput: () =>
      shown(async () => {
        await navigator.clipboard.writeText(runs.get().lastRun?.result.stdout ?? "");
        notify(texts().copied);
      }),

    exportDrawing: (svg: string) =>
      shown(async () => {
        if (await invoke<boolean>("export_svg", { svg })) notify(texts().saved);
      }),

    // The drawing as a picture: saved through the dialog, or put on the clipboard for pasting
    // into a document or a message.
    exportPng: (svg: string) =>
      shown(async () => {
        const png = await base64Of(await drawingPng(svg, canvasColour()));
        if (await invoke<boolean>("export_png", { png })) notify(texts().saved);
      }),

    copyDrawing: (svg: string) =>
      shown(async () => {
        await navigator.clipboard.write([new ClipboardItem({ "image/png": await drawingPng(svg, canvasColour()) })]);
        notify(texts().pictureCopied);
      }),

    // Starts listening to the window and the host; answers how to stop.
    start(): () => void {
      applySettings(settings.get());
      const unsubscribe = workbench.subscribe(followWorkbench);
      followWorkbench();
      const resized = () => panel.windowResized(layoutHeight(window.innerHeight));
      window.addEventListener("resize", resized);
      // A question answered or gone: nothing else takes the keyboard while a watched run waits for
      // its next step, so it goes back.
      let asked = false;
      const followRuns = () => {
        const askedNow = runs.get().request !== null;
        if (asked && !askedNow) focus.ask();
        asked = askedNow;
      };
      const stops = [
        unsubscribe,
        runs.subscribe(followRuns),
        stopPoints.subscribe(() => autosaving && keepSession()),
        () => window.removeEventListener("resize", resized),
        () => checks.cancel(),
      ];
      if (inHost) {
        void updates.start();
        void started?.then(() => {
          autosaving = true;
          followWorkbench();
        });
        // A pack named on the command line (a double-click on it), else the one open last time.
        void invoke<string | null>("startup_lesson")
          .catch(() => null)
          .then((path) => (path ? lessons.open(path) : lessons.reopenLast()));
        stops.push(
          listen("nuvra-close-requested", () => {
            acknowledgeClose();
            void closeWindow();
          }),
          listen<{ paths: string[] }>("nuvra-snapshots-set-aside", ({ paths }) =>
            notify(texts().historySetAside.replace("{path}", paths.join(", "))),
          ),
          // A program file dropped on the window.
          listen<HostDocument | { error: string }>("nuvra-file-dropped", (dropped) => {
            if ("error" in dropped) notify(dropped.error);
            else workbench.opened(dropped);
          }),
          // A lesson pack dropped on the window.
          listen<{ path: string }>("nuvra-lesson-dropped", ({ path }) => void lessons.open(path)),
        );
      }
      return () => stops.forEach((stop) => stop());
    },
  };
}

export type Page = ReturnType<typeof createPage>;
