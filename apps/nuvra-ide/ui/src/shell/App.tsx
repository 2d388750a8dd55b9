// The page: hands each region what it shows and what it may do. The open programs live in the
// workbench store; the rest of the page's state is held here.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import type { MouseEvent } from "react";
import { FilePlus2, Loader2 } from "lucide-react";
import logo from "../assets/logo.svg";
import { ActivityBar } from "./ActivityBar";
import { ContextMenu, type MenuItem } from "./ContextMenu";
import { Notification } from "./Notification";
import { SettingsDialog } from "./SettingsDialog";
import { StatusBar } from "./StatusBar";
import { TopBar } from "./TopBar";
import { Notifier } from "./notify";
import { applySettings, readStoredSettings, type Settings } from "./settings";
import { shortcutOf } from "./shortcuts";
import { TEXTS } from "./texts";
import { acknowledgeClose, destroyWindow, inHost, invoke, listen, messageOf } from "../host/host";
import { UPDATE_TEXTS } from "../updates/texts";
import { finishUpdate, INITIAL_UPDATE_STATE, Updates } from "../updates/updates";
import { UpdatesSection } from "../updates/UpdatesSection";
import type { Diagnostic, HostDocument, InputRequest, Workspace, WorkspaceFile } from "../host/types";
import { Explorer } from "../files/Explorer";
import { TabStrip } from "../files/TabStrip";
import { UnsavedDialog } from "../files/UnsavedDialog";
import { resolveUnsaved as resolveTab, saveTab, type UnsavedAnswer } from "../files/saving";
import { activeTab, blankTab, exampleTab, reusableExampleTab, type Tab } from "../files/tabs";
import { Workbench } from "../files/workbench";
import { useStore } from "../state/store";
import { ExamplesView } from "../examples/ExamplesView";
import { START_EXAMPLE, type Example } from "../examples/examples";
import { EditorArea, releaseModel, type EditorApi, type EditorAction } from "../editor/EditorArea";
import { EDITOR_TEXTS } from "../editor/texts";
import { CheckScheduler } from "../editor/checker";
import { currentDiagnostics, type LastRun } from "../editor/diagnostics";
import { OutputPanel } from "../run/OutputPanel";
import { viewAfterRun, type PanelView } from "../run/run";
import { Runs } from "../run/runs";
import { INITIAL_PANEL_HEIGHT, clampPanelHeight, draggedHeight, expandedHeight, steppedHeight } from "../run/panel";

interface Question {
  name: string;
  answer(answer: UnsavedAnswer): void;
}

interface Menu {
  x: number;
  y: number;
  items: MenuItem[];
}

const startTab = () => exampleTab(START_EXAMPLE);

export function App() {
  const [settings, setSettings] = useState<Settings>(readStoredSettings);
  const workbench = useMemo(() => new Workbench(startTab()), []);
  const { tabs, activeKey, mainView } = useStore(workbench);
  const [explorerVisible, setExplorerVisible] = useState(true);
  const [panelView, setPanelView] = useState<PanelView>("output");
  const [panelHeight, setPanelHeight] = useState(INITIAL_PANEL_HEIGHT);
  const [windowHeight, setWindowHeight] = useState(() => window.innerHeight);
  const [workspace, setWorkspace] = useState<Workspace | null>(null);
  const [recent, setRecent] = useState<string[]>([]);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [notification, setNotification] = useState("");
  const [lastRun, setLastRun] = useState<LastRun | null>(null);
  const [drawing, setDrawing] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const [request, setRequest] = useState<InputRequest | null>(null);
  const [answer, setAnswer] = useState("");
  const [submitting, setSubmitting] = useState(false);
  const [partialOutput, setPartialOutput] = useState("");
  const [checks, setChecks] = useState<ReadonlyMap<string, Diagnostic[]>>(() => new Map());
  const [cursor, setCursor] = useState({ line: 1, column: 1 });
  const [menu, setMenu] = useState<Menu | null>(null);
  const [question, setQuestion] = useState<Question | null>(null);
  const [ready, setReady] = useState(!inHost);

  const t = TEXTS[settings.language];
  const tab = activeTab(tabs, activeKey); // as this render shows it
  const diagnostics = useMemo(() => currentDiagnostics(tab, lastRun, checks), [tab, lastRun, checks]);

  // Late answers check these before they touch anything.
  const mounted = useRef(true);
  const saving = useRef(false);
  const closing = useRef(false);
  const editorApi = useRef<EditorApi | null>(null);
  const current = useRef({ settings, request, answer, ready, workspace, question, settingsOpen });
  current.current = { settings, request, answer, ready, workspace, question, settingsOpen };
  const modalNow = () => current.current.settingsOpen || current.current.question !== null;

  const notifier = useMemo(() => new Notifier(setNotification), []);
  const notify = useCallback((text: string) => mounted.current && notifier.notify(text), [notifier]);
  // Runs an action; a failure is shown and yields nothing.
  const guarded = useCallback(
    async <T,>(action: () => Promise<T>): Promise<T | undefined> => {
      try {
        return await action();
      } catch (error) {
        notify(messageOf(error));
        return undefined;
      }
    },
    [notify],
  );

  useEffect(() => {
    applySettings(settings);
  }, [settings]);

  // Where the keyboard goes when what had it is gone: the question's answer field while one
  // waits, else the editor. Asked for from handlers, done once the page has drawn.
  const [focusAsked, askFocus] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (focusAsked === 0 || modalNow()) return;
    const answerField = document.getElementById("program-answer") as HTMLInputElement | null;
    if (answerField && !answerField.disabled) answerField.focus();
    else editorApi.current?.focus();
  }, [focusAsked]);

  useEffect(() => {
    const resized = () => setWindowHeight(window.innerHeight);
    window.addEventListener("resize", resized);
    return () => window.removeEventListener("resize", resized);
  }, []);
  const changeSettings = (change: Partial<Settings>) => setSettings((s) => ({ ...s, ...change }));

  const refreshRecent = useCallback(async () => {
    try {
      const list = await invoke<string[]>("recent_files");
      if (mounted.current) setRecent(list);
    } catch {
      // the list shown stays
    }
  }, []);

  // ---- tabs and files

  const showTab = (key: string) => workbench.show(key);

  const openAsTab = (document: HostDocument) => {
    workbench.open(document);
    void refreshRecent();
  };

  const newFile = () => workbench.add(blankTab());

  const openFile = () =>
    guarded(async () => {
      const document = await invoke<HostDocument | null>("open_file");
      if (document && mounted.current) openAsTab(document);
    });

  const openFolder = () =>
    guarded(async () => {
      const opened = await invoke<Workspace | null>("open_folder", { initial: current.current.settings.defaultFolder || null });
      if (!opened || !mounted.current) return;
      setWorkspace(opened);
      setExplorerVisible(true);
      changeSettings({ defaultFolder: opened.path });
    });

  const refreshFolder = () =>
    guarded(async () => {
      if (!current.current.workspace) return;
      const files = await invoke<WorkspaceFile[]>("refresh_folder");
      if (mounted.current) setWorkspace((w) => (w ? { ...w, files } : w));
    });

  const openWorkspaceFile = (relative: string) =>
    guarded(async () => {
      const document = await invoke<HostDocument>("open_workspace_file", { relative });
      if (mounted.current) openAsTab(document);
    });

  const openRecent = (index: number) =>
    guarded(async () => {
      const document = await invoke<HostDocument>("open_recent", { index });
      if (mounted.current) openAsTab(document);
    });

  const openExample = (example: Example) => {
    const reusable = reusableExampleTab(workbench.get().tabs, example);
    if (reusable) showTab(reusable.key);
    else workbench.add(exampleTab(example));
  };

  const tabNow = (key: string) => workbench.tab(key);

  // Answers whether the tab now holds what was sent.
  const save = async (key: string, asNew: boolean): Promise<boolean> => {
    const tab = tabNow(key);
    if (!tab || saving.current) return false;
    saving.current = true;
    try {
      const change = await saveTab(invoke, tab, asNew);
      if (!change) return false;
      if (mounted.current) workbench.change(key, change);
      notify(TEXTS[current.current.settings.language].saved);
      void refreshRecent();
      return true;
    } catch (error) {
      notify(messageOf(error));
      return false;
    } finally {
      saving.current = false;
    }
  };

  const ask = (name: string) =>
    new Promise<UnsavedAnswer>((resolve) =>
      setQuestion({
        name,
        answer(answer) {
          setQuestion(null);
          askFocus();
          resolve(answer);
        },
      }),
    );

  const resolveUnsaved = async (key: string): Promise<boolean> => {
    const tab = tabNow(key);
    if (!tab) return true;
    return resolveTab(tab, {
      questionPending: () => current.current.question !== null,
      ask,
      save: (key) => save(key, false),
      contentNow: (key) => tabNow(key)?.content,
    });
  };

  const closeTab = async (key: string) => {
    const closed = await workbench.close(key, resolveUnsaved, (tab) => {
      if (workbench.active()?.key === tab.key) editorApi.current?.showNoModel();
    });
    if (!closed) return;
    releaseModel(key);
    if (closed.fileId) void guarded(() => invoke("close_file", { id: closed.fileId }));
  };

  // ---- runs

  const runs = useMemo(
    () =>
      new Runs(
        { invoke, listen },
        {
          alive: () => mounted.current,
          started() {
            setRunning(true);
            workbench.showView("editor");
            setPanelView("output");
            setLastRun(null);
            setRequest(null);
            setAnswer("");
            setPartialOutput("");
          },
          asked(event) {
            setPartialOutput(event.stdout);
            setAnswer("");
            setSubmitting(false);
            setRequest(event);
            setPanelView("output");
            workbench.showView("editor"); // a question is never asked out of sight
          },
          answered(request) {
            setRequest((pending) =>
              pending && pending.request_id === request.request_id && pending.run_id === request.run_id ? null : pending,
            );
          },
          finished(result, tabKey, source) {
            setLastRun({ result, tabKey, source });
            setDrawing(result.graphics_svg);
            setPanelView((view) => viewAfterRun(result, view));
          },
          ended() {
            setRunning(false);
            setRequest(null);
            setSubmitting(false);
            askFocus();
          },
          setSubmitting,
          notify,
        },
        () => TEXTS[current.current.settings.language].inputTooLong,
      ),
    [notify],
  );
  const run = () => runs.run(workbench.active(), current.current.ready);
  const stop = () => void runs.stop();
  const submitAnswer = () => runs.submit(current.current.request, current.current.answer);

  const copyOutput = () =>
    guarded(async () => {
      await navigator.clipboard.writeText(lastRun?.result.stdout ?? "");
      notify(t.copied);
    });

  const exportDrawing = (svg: string) =>
    guarded(async () => {
      if (await invoke<boolean>("export_svg", { svg })) notify(t.saved);
    });

  // ---- shared actions, always current, for the keys and the editor

  const actions = useRef({ newFile, openFile, save: (_asNew: boolean) => {}, run: () => {}, stop });
  actions.current = {
    newFile,
    openFile,
    save: (asNew: boolean) => {
      const key = workbench.active()?.key;
      if (key) void save(key, asNew);
    },
    run: () => void run(),
    stop,
  };
  const editorCommands = useMemo(
    () => ({
      run: () => actions.current.run(),
      stop: () => actions.current.stop(),
      save: (asNew: boolean) => actions.current.save(asNew),
    }),
    [],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const action = shortcutOf(e);
      if (!action) return;
      if (action === "escape") {
        setSettingsOpen(false);
        setMenu(null);
        current.current.question?.answer("cancel");
        return;
      }
      // Handled here only: the editor's own binding of the same key does not act again. Behind
      // an open dialog nothing acts.
      e.preventDefault();
      e.stopPropagation();
      if (modalNow()) return;
      if (action === "save") actions.current.save(false);
      else if (action === "saveAs") actions.current.save(true);
      else if (action === "open") void actions.current.openFile();
      else if (action === "new") actions.current.newFile();
      else if (action === "run") actions.current.run();
      else if (action === "stop") actions.current.stop();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  // A press anywhere else closes the open menu; choosing an item closes it too.
  useEffect(() => {
    if (!menu) return;
    const close = (e: Event) => {
      if (!(e.target instanceof Element && e.target.closest(".context-menu"))) setMenu(null);
    };
    window.addEventListener("pointerdown", close, true);
    return () => window.removeEventListener("pointerdown", close, true);
  }, [menu]);

  // ---- start and end of the page's life

  useEffect(() => {
    mounted.current = true;
    if (!inHost) return () => void (mounted.current = false);
    void guarded(async () => setRecent(await invoke<string[]>("recent_files")));
    void (async () => {
      try {
        const documents = await invoke<HostDocument[]>("startup_documents");
        if (mounted.current) workbench.mergeStartup(documents, START_EXAMPLE.code);
      } catch (error) {
        notify(messageOf(error));
      } finally {
        if (mounted.current) setReady(true);
      }
    })();
    const unlistenClose = listen("nuvra-close-requested", () => {
      acknowledgeClose();
      void closeWindow();
    });
    // A program file dropped on the window.
    const unlistenDrop = listen<HostDocument | { error: string }>("nuvra-file-dropped", (dropped) => {
      if (!mounted.current) return;
      if ("error" in dropped) notify(dropped.error);
      else openAsTab(dropped);
    });
    return () => {
      mounted.current = false;
      unlistenClose();
      unlistenDrop();
    };
  }, []);

  // Before an update restarts the program: every tab settled, nothing changed meanwhile, no run.
  const prepareRestart = async (): Promise<boolean> => {
    const snapshot = workbench.get().tabs.map((tab) => ({ key: tab.key, content: tab.content }));
    for (const { key } of snapshot) {
      if (!(await resolveUnsaved(key))) return false;
    }
    const changed =
      workbench.get().tabs.length !== snapshot.length || snapshot.some(({ key, content }) => tabNow(key)?.content !== content);
    if (changed) {
      notify(TEXTS[current.current.settings.language].unsaved);
      return false;
    }
    if (runs.current) await invoke("stop_program", { runId: runs.current }).catch(() => {});
    return true;
  };
  const restartPreparer = useRef(prepareRestart);
  restartPreparer.current = prepareRestart;
  const [updateState, setUpdateState] = useState(INITIAL_UPDATE_STATE);
  const updates = useMemo(
    () =>
      new Updates(
        { invoke: (command) => invoke(command), listen, prepareRestart: () => restartPreparer.current() },
        (state) => mounted.current && setUpdateState(state),
      ),
    [],
  );

  const closeWindow = async () => {
    if (closing.current) return;
    closing.current = true;
    try {
      for (const tab of workbench.get().tabs) {
        if (!(await resolveUnsaved(tab.key))) return;
      }
      if (runs.current) await invoke("stop_program", { runId: runs.current }).catch(() => {});
      await destroyWindow();
    } catch (error) {
      notify(messageOf(error));
    } finally {
      closing.current = false;
    }
  };

  // ---- the check while typing

  const checker = useMemo(
    () =>
      new CheckScheduler(
        (source) => invoke<Diagnostic[]>("check_program", { source }),
        (key, found) => mounted.current && setChecks((map) => new Map(map).set(key, found)),
        (error) => notify(messageOf(error)),
      ),
    [notify],
  );
  useEffect(() => {
    if (!inHost || !tab) checker.cancel();
    else checker.changed(tab.key, tab.content);
  }, [checker, tab?.key, tab?.content]);
  useEffect(() => () => checker.cancel(), [checker]);

  // ---- menus

  const openMenu = (e: MouseEvent, items: MenuItem[]) => {
    e.preventDefault();
    setMenu({ x: e.clientX, y: e.clientY, items });
  };
  const tabMenu = (e: MouseEvent, tab: Tab) =>
    openMenu(e, [
      { label: t.save, action: () => void save(tab.key, false) },
      { label: t.saveAs, action: () => void save(tab.key, true) },
      { label: t.close, action: () => void closeTab(tab.key) },
      { label: t.new, action: newFile },
    ]);
  const fileMenu = (e: MouseEvent, relative: string) =>
    openMenu(e, [
      { label: t.open, action: () => void openWorkspaceFile(relative) },
      { label: t.new, action: newFile },
    ]);
  // The editor's own menu would speak only English: the page offers the few actions a child uses.
  const editorMenu = (e: MouseEvent) => {
    const et = EDITOR_TEXTS[settings.language];
    const act = (action: EditorAction) => () => editorApi.current?.act(action);
    openMenu(e, [
      { label: et.cut, action: act("cut") },
      { label: et.copy, action: act("copy") },
      { label: et.paste, action: act("paste") },
      { label: et.selectAll, action: act("selectAll") },
      { label: et.find, action: act("find") },
    ]);
  };

  // ---- layout

  const startEditor = useCallback(
    (api: EditorApi | null) => {
      if (api) finishUpdate(inHost, (command) => invoke(command), notify);
      editorApi.current = api;
    },
    [notify],
  );
  const ranTab = lastRun ? tabs.find((t) => t.key === lastRun.tabKey) : undefined;
  const shownPanelHeight = clampPanelHeight(panelHeight, windowHeight);
  const modal = settingsOpen || question !== null;

  return (
    <>
      <div className="shell" inert={modal}>
        <TopBar
          t={t}
          theme={settings.theme}
          hasTab={!!tab}
          running={running}
          ready={ready}
          onBrand={() => workbench.showView("editor")}
          onNew={newFile}
          onOpen={() => void openFile()}
          onSave={(asNew) => actions.current.save(asNew)}
          onRun={() => void run()}
          onStop={stop}
          onToggleTheme={() => changeSettings({ theme: settings.theme === "dark" ? "light" : "dark" })}
          onSettings={() => setSettingsOpen(true)}
        />
        <div className="body">
          <ActivityBar
            t={t}
            filesActive={explorerVisible && mainView === "editor"}
            examplesActive={mainView === "examples"}
            onFiles={() => {
              if (mainView === "examples") {
                workbench.showView("editor");
                setExplorerVisible(true);
              } else setExplorerVisible((v) => !v);
            }}
            onExamples={() => workbench.showView(mainView === "examples" ? "editor" : "examples")}
            onSettings={() => setSettingsOpen(true)}
          />
          {explorerVisible && (
            <Explorer
              t={t}
              workspace={workspace}
              recent={recent}
              activePath={tab?.path}
              onCollapse={() => setExplorerVisible(false)}
              onNew={newFile}
              onOpenFolder={() => void openFolder()}
              onRefresh={() => void refreshFolder()}
              onOpenFile={(relative) => void openWorkspaceFile(relative)}
              onFileMenu={fileMenu}
              onOpenExample={openExample}
              onOpenRecent={(index) => void openRecent(index)}
              onShowExamples={() => workbench.showView("examples")}
            />
          )}
          <main className="workspace">
            <TabStrip
              t={t}
              tabs={tabs}
              activeKey={tab?.key ?? null}
              editorShown={mainView === "editor"}
              onActivate={showTab}
              onClose={(tab) => void closeTab(tab.key)}
              onNew={newFile}
              onMenu={tabMenu}
            />
            {mainView === "examples" ? (
              <ExamplesView t={t} onOpen={openExample} />
            ) : (
              <>
                {!ready ? (
                  <div className="editor-area">
                    <div className="loader">
                      <Loader2 size={22} className="spin" />
                    </div>
                  </div>
                ) : tab ? (
                  <EditorArea
                    tab={tab}
                    folderName={workspace?.name ?? null}
                    settings={settings}
                    diagnostics={diagnostics}
                    editorLabel={tab.name}
                    onChange={(key, content) => workbench.change(key, { content })}
                    onCursor={(line, column) => setCursor({ line, column })}
                    onStarted={startEditor}
                    onMenu={editorMenu}
                    takesFocus={request === null}
                    commands={editorCommands}
                  />
                ) : (
                  <div className="placeholder">
                    <img src={logo} alt="" width={60} height={60} draggable={false} />
                    <h2>{t.learn}</h2>
                    <button className="outline" onClick={newFile}>
                      <FilePlus2 size={15} />
                      {t.new}
                    </button>
                    <button className="text-button" onClick={() => void openFile()}>
                      {t.open}
                    </button>
                  </div>
                )}
                <Resizer height={shownPanelHeight} onHeight={setPanelHeight} />
                <OutputPanel
                  t={t}
                  height={shownPanelHeight}
                  view={panelView}
                  running={running}
                  lastRun={lastRun}
                  ranTabName={ranTab?.name ?? "Nuvra"}
                  activeTabName={tab?.name ?? ""}
                  partialOutput={partialOutput}
                  request={request}
                  answer={answer}
                  submitting={submitting}
                  diagnostics={diagnostics}
                  drawing={drawing}
                  onView={setPanelView}
                  onAnswer={setAnswer}
                  onSubmit={() => void submitAnswer()}
                  onCopy={() => void copyOutput()}
                  onClear={() => setLastRun(null)}
                  onExpand={() => setPanelHeight(expandedHeight(shownPanelHeight, window.innerHeight))}
                  onReveal={(d) => {
                    workbench.showView("editor");
                    editorApi.current?.reveal(d);
                  }}
                  onClearDrawing={() => setDrawing(null)}
                  onExport={(svg) => void exportDrawing(svg)}
                />
              </>
            )}
          </main>
        </div>
        <StatusBar t={t} running={running} problems={diagnostics.length} line={cursor.line} column={cursor.column} />
      </div>
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} onFocusLost={askFocus} />}
      {settingsOpen && (
        <SettingsDialog
          t={t}
          settings={settings}
          onChange={changeSettings}
          onOpenFolder={() => void openFolder()}
          onClose={() => setSettingsOpen(false)}
        >
          <UpdatesSection
            t={UPDATE_TEXTS[settings.language]}
            state={updateState}
            inHost={inHost}
            onCheck={() => void updates.check()}
            onDownload={() => void updates.download()}
            onInstall={() => void updates.install()}
          />
        </SettingsDialog>
      )}
      {question && <UnsavedDialog t={t} name={question.name} onAnswer={question.answer} />}
      <Notification text={notification} closeLabel={t.close} onClose={() => notifier.dismiss()} onFocusLost={askFocus} />
    </>
  );
}

function Resizer({ height, onHeight }: { height: number; onHeight(h: number): void }) {
  const start = (e: React.PointerEvent<HTMLDivElement>) => {
    const target = e.currentTarget;
    target.setPointerCapture(e.pointerId);
    const startY = e.clientY;
    const startHeight = height;
    const move = (m: PointerEvent) => onHeight(draggedHeight(startHeight, startY, m.clientY, window.innerHeight));
    const end = () => {
      target.removeEventListener("pointermove", move);
      target.removeEventListener("pointerup", end);
      target.removeEventListener("pointercancel", end);
    };
    target.addEventListener("pointermove", move);
    target.addEventListener("pointerup", end);
    target.addEventListener("pointercancel", end);
  };
  return (
    <div
      className="resizer"
      role="separator"
      aria-orientation="horizontal"
      aria-label="Resize output panel"
      aria-valuenow={height}
      tabIndex={0}
      onPointerDown={start}
      onKeyDown={(e) => {
        const next = steppedHeight(height, e.key, window.innerHeight);
        if (next !== null) {
          e.preventDefault();
          onHeight(next);
        }
      }}
    />
  );
}
