import { memo, useEffect, useLayoutEffect, useMemo, useRef, type MouseEvent } from "react";
import { ChevronRight, FileCode2 } from "lucide-react";
import { openSearchPanel } from "@codemirror/search";
import { EditorSelection } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import type { Settings } from "../settings/settings";
import type { Tab } from "../files/tabs";
import type { Diagnostic } from "../host/types";
import type { Page } from "../shell/page";
import { rendered } from "../shell/renders";
import { useTexts } from "../shell/useTexts";
import { sameFields, useSelected, useStore } from "../state/store";
import type { Suggestion } from "./didYouMean";
import { createEditor, type EditorSettings, type NuvraEditor } from "./cm/editorModule";
import {
  KEYS_HINT_ID,
  diagnosticRange,
  lintDiagnostics,
  pageFeatures,
  setStepLine,
  setStopLines,
  setWatched,
  showProblems,
  stopTitle,
  type StopHooks,
} from "./cm/pageFeatures";

export type EditorAction = "cut" | "copy" | "paste" | "selectAll" | "find";

// What the rest of the page may ask of the editor while it is there.
export interface EditorApi {
  reveal(d: Diagnostic): void;
  showNoModel(): void;
  focus(): void;
  act(action: EditorAction): void;
  replace(suggestion: Suggestion, word: string): void; // a word for one it may have meant
  // The whole text of the tab shown, in one change the child can undo; false when it shows
  // another tab or may not be changed now.
  setText(key: string, text: string): boolean;
}

interface Props {
  tab: Tab;
  folderName: string | null;
  settings: Settings;
  diagnostics: Diagnostic[];
  editorLabel: string;
  onChange(key: string, content: string): void;
  onCursor(line: number, column: number): void;
  onStarted(api: EditorApi | null): void; // null once the editor is gone
  onMenu(e: MouseEvent): void;
  takesFocus: boolean; // false while a question waits for its answer
  stopLines: readonly number[]; // the shown tab's stopping points
  onToggleStop(key: string, line: number): void;
  onStopLinesMoved(key: string, lines: number[]): void;
  onStopRefused(): void;
  step: { tabKey: string; line: number } | null; // the line a watched run is at
  readOnly: boolean; // the shown tab is being watched as it runs
  texts: { readOnly: string; stopPoint: string; didYouMean: string; editorKeys: string };
}

const editorSettings = (s: Settings): EditorSettings => ({
  theme: s.theme,
  fontSize: s.fontSize,
  tabSize: s.tabSize,
  wordWrap: s.wordWrap,
  lineNumbers: s.lineNumbers,
  autoIndent: s.autoIndent,
  language: s.language,
});

// One editor for the page's life: its element moves into each editor area that mounts, so every
// tab's state (text, undo history, selection, scroll) outlives the area.
let shared: { editor: NuvraEditor; box: HTMLDivElement } | null = null;
let shown: Props | null = null; // the props of the mounted area

const stopHooks = (): StopHooks => ({
  toggle: (line) => shown && shared?.editor.shownKey && shown.onToggleStop(shared.editor.shownKey, line),
  moved: (lines) => shown && shared?.editor.shownKey && shown.onStopLinesMoved(shared.editor.shownKey, lines),
  refused: () => shown?.onStopRefused(),
});

function theEditor(settings: Settings): { editor: NuvraEditor; box: HTMLDivElement } {
  if (shared) return shared;
  const box = document.createElement("div");
  box.className = "editor-box";
  const editor = createEditor(box, editorSettings(settings), {
    onChange: (key, text) => shown?.onChange(key, text),
    onCursor: (line, column) => shown?.onCursor(line, column),
    extensions: pageFeatures(stopHooks),
  });
  shared = { editor, box };
  return shared;
}

// A closed tab's state goes with it, whether or not an editor is shown.
export function releaseModel(key: string): void {
  shared?.editor.release(key);
}

const NO_LINES: readonly number[] = [];
const sameStep = (a: Props["step"], b: Props["step"]) => a === b || (a !== null && b !== null && sameFields(a, b));

// The editor region: the active tab in the editor, with what the page knows about it.
export const EditorArea = memo(function EditorArea({ page, onMenu }: { page: Page; onMenu(e: MouseEvent): void }) {
  rendered("EditorArea");
  const { workbench, runs, stopPoints } = page;
  const t = useTexts(page);
  const settings = useStore(page.settings);
  const tab = useSelected([workbench], () => workbench.active());
  const folderName = useSelected([workbench], () => workbench.get().workspace?.name ?? null);
  const diagnostics = useSelected([workbench, runs, page.checks], page.diagnostics, sameFields);
  const takesFocus = useSelected([runs], () => runs.get().request === null); // false while a question waits
  const stopLines = useSelected([workbench, stopPoints], () => stopPoints.get().get(workbench.active()?.key ?? "") ?? NO_LINES);
  const step = useSelected(
    [runs],
    () => {
      const { watchedTab, trace } = runs.get();
      return watchedTab && trace ? { tabKey: watchedTab, line: trace.line } : null;
    },
    sameStep,
  );
  const watched = useSelected([workbench, runs], () => runs.get().watchedTab === (workbench.active()?.key ?? null));
  const handedIn = tab?.readOnly === true;
  const texts = useMemo(
    () => ({ readOnly: handedIn ? t.handedInReadOnly : t.watchedReadOnly, stopPoint: t.stopPoint, didYouMean: t.didYouMean, editorKeys: t.editorKeys }),
    [handedIn, t.handedInReadOnly, t.watchedReadOnly, t.stopPoint, t.didYouMean, t.editorKeys],
  );
  if (!tab) return null;
  return (
    <EditorBody
      tab={tab}
      folderName={folderName}
      settings={settings}
      diagnostics={diagnostics}
      editorLabel={tab.name}
      onChange={(key, content) => workbench.change(key, { content })}
      onCursor={page.caret.moved}
      onStarted={page.editorStarted}
      onMenu={onMenu}
      takesFocus={takesFocus}
      stopLines={stopLines}
      onToggleStop={(key, line) => page.toggleStop(key, line)}
      onStopLinesMoved={(key, lines) => page.stopLinesMoved(key, lines)}
      onStopRefused={page.stopRefused}
      step={step}
      readOnly={watched || handedIn}
      texts={texts}
    />
  );
});

function EditorBody(p: Props) {
  const host = useRef<HTMLDivElement>(null);
  shown = p;
  const { editor, box } = theEditor(p.settings);
  const view = editor.view;

  // The editor's element in this area while it is on the page.
  useLayoutEffect(() => {
    const node = host.current!;
    node.appendChild(box);
    // Text another program offers only in some clipboard formats is taken here and put in at
    // each selection, however long.
    const paste = (event: ClipboardEvent) => {
      const text = event.clipboardData?.getData("text/plain") || event.clipboardData?.getData("text");
      const intoEditor = event.target instanceof Node && view.contentDOM.contains(event.target);
      if (!text || !intoEditor || view.state.readOnly) return;
      event.preventDefault();
      event.stopPropagation();
      insert(text);
    };
    const insert = (text: string) => {
      if (view.state.readOnly) return;
      view.dispatch(view.state.replaceSelection(text), { userEvent: "input.paste", scrollIntoView: true });
    };
    node.addEventListener("paste", paste, true);
    shown?.onStarted({
      reveal(d) {
        const { from } = diagnosticRange(d, view.state.doc);
        view.dispatch({ selection: { anchor: from }, effects: EditorView.scrollIntoView(from, { y: "center" }) });
        view.focus();
      },
      showNoModel() {
        editor.showNothing();
      },
      focus() {
        view.focus();
      },
      replace({ line, column, word }, candidate) {
        if (line > view.state.doc.lines) return;
        const from = view.state.doc.line(line).from + column - 1;
        const to = from + word.length;
        if (view.state.sliceDoc(from, to) !== word) return; // typed over meanwhile
        view.dispatch({ changes: { from, to, insert: candidate }, selection: { anchor: from + candidate.length }, userEvent: "input.fix" });
        view.focus();
      },
      setText(key, text) {
        if (editor.shownKey !== key || view.state.readOnly) return false;
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: "input.history", scrollIntoView: true });
        view.focus();
        return true;
      },
      act(action) {
        view.focus();
        if (action === "selectAll") {
          view.dispatch({ selection: EditorSelection.single(0, view.state.doc.length) });
        } else if (action === "find") {
          openSearchPanel(view);
        } else if (action === "paste") {
          // The system's clipboard reaches the editor as a paste event, which the page takes above.
          if (!document.execCommand("paste")) void navigator.clipboard?.readText().then(insert);
        } else {
          document.execCommand(action); // the editor puts its selection into the event itself
        }
      },
    });
    return () => {
      node.removeEventListener("paste", paste, true);
      shown?.onStarted(null);
      shown = null;
      box.remove(); // the editor and its tabs' states stay for the next area
    };
  }, []);

  // The active tab's state: made once per tab, kept while other tabs are shown.
  useLayoutEffect(() => {
    editor.show(p.tab.key, p.tab.content);
    if (p.takesFocus) view.focus();
  }, [p.tab.key]);

  useEffect(() => editor.setSettings(editorSettings(p.settings)), [p.settings]);
  // Screen readers name the editor after the program it shows.
  useEffect(() => editor.setLabel(p.editorLabel), [p.editorLabel]);

  useEffect(() => {
    view.dispatch(showProblems(view.state, lintDiagnostics(p.diagnostics, view.state.doc, (word) => p.texts.didYouMean.replace("{word}", word))));
  }, [p.diagnostics, p.tab.key, p.texts.didYouMean]);

  // The shown tab's stopping points, as red dots beside their lines.
  useEffect(() => {
    view.dispatch({ effects: [stopTitle.of(p.texts.stopPoint), setStopLines.of(p.stopLines)] });
  }, [p.tab.key, p.stopLines, p.texts.stopPoint]);

  // The line a watched run is at, lit in its tab and brought into sight.
  const stepLine = p.step && p.step.tabKey === p.tab.key ? p.step.line : 0;
  useEffect(() => {
    const line = stepLine >= 1 && stepLine <= view.state.doc.lines ? stepLine : 0;
    const effects = [setStepLine.of(line)];
    view.dispatch({ effects: line ? [...effects, EditorView.scrollIntoView(view.state.doc.line(line).from, { y: "nearest" })] : effects });
  }, [stepLine, p.tab.key]);

  // A program being watched as it runs cannot change under it.
  useEffect(
    () => view.dispatch({ effects: setWatched.of(p.readOnly ? p.texts.readOnly : null) }),
    [p.readOnly, p.texts.readOnly, p.tab.key],
  );

  return (
    <div className="editor-area">
      <div className="breadcrumbs">
        <span>{p.folderName ?? "Nuvra"}</span>
        <ChevronRight size={13} className="muted" />
        <FileCode2 size={13} className="mint" />
        <span className="bright">{p.tab.name}</span>
        <span className="grow" />
        {p.readOnly && <span className="read-only-note">{p.texts.readOnly}</span>}
        <span className="mint-dot" />
        <span className="muted">Nuvra</span>
      </div>
      <div className="editor-host" ref={host} onContextMenu={p.onMenu} />
      <span id={KEYS_HINT_ID} hidden>
        {p.texts.editorKeys}
      </span>
    </div>
  );
}
