// The page: lays out the regions, each of which reads the stores it shows and calls `page` for
// what it does. Only what belongs to the window itself lives here: the open menu, the settings
// dialog and the page's keys.
import { memo, useEffect, useMemo, useRef, useState, type ComponentType } from "react";
import type { MouseEvent } from "react";
import { FilePlus2, Loader2 } from "lucide-react";
import logo from "../assets/logo.svg";
import { ActivityBar } from "./ActivityBar";
import { ContextMenu, type MenuItem } from "./ContextMenu";
import { Notification } from "./Notification";
import { SettingsDialog } from "./SettingsDialog";
import { StatusBar } from "./StatusBar";
import { TopBar } from "./TopBar";
import type { Page } from "./page";
import { rendered } from "./renders";
import { selectsText } from "./keys";
import { shortcutOf } from "./shortcuts";
import { useTexts } from "./useTexts";
import { EDITOR_TEXTS } from "../editor/texts";
import { UpdatesSection } from "../updates/UpdatesSection";
import { Explorer } from "../files/Explorer";
import { TabStrip } from "../files/TabStrip";
import { UnsavedDialog } from "../files/UnsavedDialog";
import { activeTab } from "../files/tabs";
import { sameFields, useSelected, useStore } from "../state/store";
import { ExamplesView } from "../examples/ExamplesView";
import { LessonsView } from "../lessons/LessonsView";
import { ClassView } from "../class/ClassView";
import { HandInDialog } from "../class/HandInDialog";
import { HistoryView } from "../history/HistoryView";
import { EditorArea, type EditorAction } from "../editor/EditorArea";
import { moveToRegion } from "./regions";
import { OutputPanel } from "../run/OutputPanel";
import { clampPanelHeight, draggedHeight, layoutHeight, steppedHeight } from "../run/panel";

interface Menu {
  x: number;
  y: number;
  items: MenuItem[];
}

// The editor region and how its component is loaded; a test mounts the page with its own.
export interface EditorRegion {
  Area: ComponentType<{ page: Page; onMenu(e: MouseEvent): void }>;
  load(): void;
}
const EDITOR: EditorRegion = { Area: EditorArea, load: () => {} }; // in the page's own script

export function App({ page, editor = EDITOR }: { page: Page; editor?: EditorRegion }) {
  rendered("App");
  const { workbench, focus } = page;
  const { mainView, explorerVisible, lessonsVisible, question, ready, hasTab } = useSelected(
    [workbench, page.lessons],
    () => {
      const { tabs, activeKey, mainView, explorerVisible, question, ready } = workbench.get();
      const lessonsVisible = page.lessons.get().visible;
      return { mainView, explorerVisible, lessonsVisible, question, ready, hasTab: activeTab(tabs, activeKey) !== undefined };
    },
    sameFields,
  );
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [menu, setMenu] = useState<Menu | null>(null);
  const handingIn = useSelected([page.classroom], () => page.classroom.get().asking !== null);
  const modal = settingsOpen || question !== null || handingIn;
  const modalNow = useRef(modal);
  modalNow.current = modal;

  useEffect(() => page.start(), [page]);
  // The editor's component is the largest part of the page: it loads once the page has drawn
  // what it has, whether an editor shows or not.
  useEffect(() => {
    if (ready) editor.load();
  }, [ready, editor]);

  // The keys act on the page as it is when they are pressed.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const action = shortcutOf(e);
      if (!action) return;
      // Outside a text the child edits, Ctrl+A would select the whole window.
      if (action === "selectAll") {
        if (!selectsText(e.target)) e.preventDefault();
        return;
      }
      if (action === "escape") {
        setSettingsOpen(false);
        setMenu(null);
        workbench.get().question?.answer("cancel");
        page.classroom.cancelHandIn();
        return;
      }
      // Handled here only: the editor's own binding of the same key does not act again. Behind
      // an open dialog nothing acts.
      e.preventDefault();
      e.stopPropagation();
      // The page zooms behind a dialog too: the dialog is part of what is read.
      if (action === "zoomIn" || action === "zoomOut" || action === "zoomReset") page.zoom(action === "zoomIn" ? 1 : action === "zoomOut" ? -1 : 0);
      if (modalNow.current) return;
      if (action === "save") page.saveActive(false);
      else if (action === "saveAs") page.saveActive(true);
      else if (action === "open") page.openFile();
      else if (action === "new") page.newFile();
      else if (action === "run") void page.run();
      else if (action === "step") void page.step();
      else if (action === "stepBack") void page.stepBack();
      else if (action === "stop") page.stop();
      else if (action === "check") void page.check();
      else if (action === "backToRan") void page.backToLastRan();
      else if (action === "print") void page.print();
      else if (action === "nextRegion" || action === "previousRegion") {
        moveToRegion(document, document.activeElement, action === "previousRegion");
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [page]);

  // A press anywhere else closes the open menu; choosing an item closes it too.
  useEffect(() => {
    if (!menu) return;
    const close = (e: Event) => {
      if (!(e.target instanceof Element && e.target.closest(".context-menu"))) setMenu(null);
    };
    window.addEventListener("pointerdown", close, true);
    return () => window.removeEventListener("pointerdown", close, true);
  }, [menu]);

  // ---- menus, made once: their labels are read when they open

  const menus = useMemo(() => {
    const openMenu = (e: MouseEvent, items: MenuItem[]) => {
      e.preventDefault();
      setMenu({ x: e.clientX, y: e.clientY, items });
    };
    return {
      openSettings: () => setSettingsOpen(true),
      tab: (e: MouseEvent, key: string) => {
        const t = page.texts();
        openMenu(e, [
          { label: t.save, action: () => page.save(key, false) },
          { label: t.saveAs, action: () => page.save(key, true) },
          { label: t.close, action: () => void page.closeTab(key) },
          {
            label: t.handIn,
            action: () => {
              workbench.show(key);
              page.handIn();
            },
          },
          { label: t.new, action: page.newFile },
        ]);
      },
      file: (e: MouseEvent, relative: string) => {
        const t = page.texts();
        openMenu(e, [
          { label: t.open, action: () => void workbench.openWorkspaceFile(relative) },
          { label: t.new, action: page.newFile },
        ]);
      },
      // The editor's own menu would speak only English: the page offers the few actions a child uses.
      editor: (e: MouseEvent) => {
        const et = EDITOR_TEXTS[page.settings.get().language];
        const act = (action: EditorAction) => () => page.editorAction(action);
        openMenu(e, [
          { label: et.cut, action: act("cut") },
          { label: et.copy, action: act("copy") },
          { label: et.paste, action: act("paste") },
          { label: et.selectAll, action: act("selectAll") },
          { label: et.find, action: act("find") },
        ]);
      },
    };
  }, [page, workbench]);

  // ---- layout

  return (
    <>
      <div className="shell" inert={modal}>
        <TopBar page={page} onSettings={menus.openSettings} />
        <div className="body">
          <ActivityBar page={page} onSettings={menus.openSettings} />
          {lessonsVisible ? <LessonsView page={page} /> : explorerVisible && <Explorer page={page} onFileMenu={menus.file} />}
          <main className="workspace">
            {mainView !== "examples" && <h1 className="visually-hidden">Nuvra IDE</h1>}
            <TabStrip page={page} onMenu={menus.tab} />
            {mainView === "examples" ? (
              <ExamplesView page={page} />
            ) : mainView === "class" ? (
              <ClassView page={page} />
            ) : mainView === "history" && hasTab ? (
              <HistoryView page={page} />
            ) : (
              <>
                {!ready ? (
                  <div className="editor-area">
                    <div className="loader">
                      <Loader2 size={22} className="spin" />
                    </div>
                  </div>
                ) : hasTab ? (
                  <editor.Area page={page} onMenu={menus.editor} />
                ) : (
                  <NoTab page={page} />
                )}
                <Resizer page={page} />
                <OutputPanel page={page} />
              </>
            )}
          </main>
        </div>
        <StatusBar page={page} />
      </div>
      <KeyboardPlacer page={page} modal={modal} />
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} onFocusLost={focus.ask} />}
      {settingsOpen && <Settings page={page} onClose={() => setSettingsOpen(false)} />}
      <HandInDialog page={page} />
      {question && <UnsavedDialog t={page.texts()} name={question.name} onAnswer={question.answer} />}
      <Notices page={page} />
      <Announcements page={page} />
    </>
  );
}

// Where the keyboard goes when what had it is gone, asked for from anywhere and done once the
// page has drawn; never behind an open dialog.
function KeyboardPlacer({ page, modal }: { page: Page; modal: boolean }) {
  const asked = useStore(page.focus);
  const modalNow = useRef(modal);
  modalNow.current = modal;
  useEffect(() => {
    if (asked !== 0 && !modalNow.current) page.placeKeyboard();
  }, [asked, page]);
  return null;
}

// In the editor's place while no tab is open.
const NoTab = memo(function NoTab({ page }: { page: Page }) {
  const t = useTexts(page);
  return (
    <div className="placeholder">
      <img src={logo} alt="" width={60} height={60} draggable={false} />
      <h2>{t.learn}</h2>
      <button className="outline" onClick={page.newFile} ref={page.keyboardFallback}>
        <FilePlus2 size={15} />
        {t.new}
      </button>
      <button className="text-button" onClick={page.openFile}>
        {t.open}
      </button>
    </div>
  );
});

function Settings({ page, onClose }: { page: Page; onClose(): void }) {
  const t = useTexts(page);
  const settings = useStore(page.settings);
  return (
    <SettingsDialog
      t={t}
      settings={settings}
      onChange={(change) => page.settings.change(change)}
      onOpenFolder={() => void page.openFolder()}
      onClose={onClose}
    >
      <UpdatesSection page={page} />
    </SettingsDialog>
  );
}

// Outside the shell, so that an open dialog does not silence them.
const Announcements = memo(function Announcements({ page }: { page: Page }) {
  const { polite, urgent } = useStore(page.announcer);
  return (
    <>
      <div className="visually-hidden announcements" role="status" aria-live="polite">
        {polite.text && <span key={polite.count}>{polite.text}</span>}
      </div>
      <div className="visually-hidden announcements" role="alert" aria-live="assertive">
        {urgent.text && <span key={urgent.count}>{urgent.text}</span>}
      </div>
    </>
  );
});

const Notices = memo(function Notices({ page }: { page: Page }) {
  const t = useTexts(page);
  const text = useStore(page.notifications);
  return <Notification text={text} closeLabel={t.close} onClose={page.notifications.dismiss} onFocusLost={page.focus.ask} />;
});

const Resizer = memo(function Resizer({ page }: { page: Page }) {
  const height = useSelected([page.panel], () => {
    const { height, windowHeight } = page.panel.get();
    return clampPanelHeight(height, windowHeight);
  });
  const onHeight = (height: number) => page.panel.resize(height);
  const start = (e: React.PointerEvent<HTMLDivElement>) => {
    const target = e.currentTarget;
    target.setPointerCapture(e.pointerId);
    const startY = e.clientY;
    const startHeight = height;
    const move = (m: PointerEvent) => onHeight(draggedHeight(startHeight, startY, m.clientY, layoutHeight(window.innerHeight)));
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
        const next = steppedHeight(height, e.key, layoutHeight(window.innerHeight));
        if (next !== null) {
          e.preventDefault();
          onHeight(next);
        }
      }}
    />
  );
});
