import { memo, useEffect, useLayoutEffect, useRef } from "react";
import type { FormEvent, KeyboardEvent, ReactElement } from "react";
import { listKey } from "../shell/keys";
import { AlertCircle, ArrowRight, CheckCircle2, CircleCheck, Copy, Eraser, FileCode2, Lightbulb, Loader2, Maximize2, CirclePause, Terminal, Turtle, Variable } from "lucide-react";
import type { Language, Texts } from "../i18n/texts";
import { FIXED, langMark } from "../i18n/texts";
import type { Diagnostic, InputRequest } from "../host/types";
import type { LastRun } from "../editor/diagnostics";
import type { Canvas } from "../settings/settings";
import { diagnosticLocation } from "../editor/diagnostics";
import { GraphicsView } from "../graphics/GraphicsView";
import type { PanelView } from "./run";
import { suggestionFor, type Suggestion } from "../editor/didYouMean";
import { activeTab } from "../files/tabs";
import type { Page } from "../shell/page";
import { rendered } from "../shell/renders";
import { useTexts } from "../shell/useTexts";
import { sameFields, useSelected, useStore } from "../state/store";
import { clampPanelHeight } from "./panel";
import type { Trace } from "./trace";
import { VariablesView } from "./VariablesView";
import { CheckView } from "../lessons/CheckView";
import type { LessonsState } from "../lessons/lessons";

interface Props {
  t: Texts;
  language: Language;
  canvas: Canvas;
  onCanvas(canvas: Canvas): void;
  height: number;
  view: PanelView;
  running: boolean;
  lastRun: LastRun | null;
  ranTabName: string;
  watchedTabName: string; // the tab of the run the variables are of
  activeTabName: string;
  partialOutput: string;
  request: InputRequest | null;
  answer: string;
  submitting: boolean;
  diagnostics: Diagnostic[];
  suggestions: readonly (Suggestion | null)[]; // one per diagnostic
  drawing: string | null;
  trace: Trace | null;
  lessons: LessonsState;
  onView(view: PanelView): void;
  onAnswer(text: string): void;
  onSubmit(): void;
  onCopy(): void;
  onClear(): void;
  onExpand(): void;
  onReveal(d: Diagnostic): void;
  onApplySuggestion(suggestion: Suggestion, word: string): void;
  onClearDrawing(): void;
  onExport(svg: string): void;
  onExportPng(svg: string): void;
  onCopyDrawing(svg: string): void;
}

const NO_SUGGESTIONS: readonly (Suggestion | null)[] = [];

const sameSuggestion = (a: Suggestion | null, b: Suggestion | null) =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.word === b.word &&
    a.line === b.line &&
    a.column === b.column &&
    a.candidates.length === b.candidates.length &&
    a.candidates.every((word, i) => word === b.candidates[i]));
const sameSuggestions = (a: readonly (Suggestion | null)[], b: readonly (Suggestion | null)[]) =>
  a.length === b.length && a.every((s, i) => sameSuggestion(s, b[i]!));

export const OutputPanel = memo(function OutputPanel({ page }: { page: Page }) {
  rendered("OutputPanel");
  const { workbench, runs, panel, checks } = page;
  const t = useTexts(page);
  const panelState = useStore(panel);
  const canvas = useSelected([page.settings], () => page.settings.get().canvas);
  const run = useStore(runs);
  const lessons = useStore(page.lessons);
  const diagnostics = useSelected([workbench, runs, checks], page.diagnostics, sameFields);
  // Read only while the Problems view shows: it looks through the program's text.
  const suggestions = useSelected(
    [workbench, runs, checks, panel],
    () => {
      const tab = workbench.active();
      if (panel.get().view !== "errors" || !tab) return NO_SUGGESTIONS;
      return page.diagnostics().map((d) => suggestionFor(d, tab.content));
    },
    sameSuggestions,
  );
  const { ranTabName, watchedTabName, activeTabName } = useSelected(
    [workbench, runs],
    () => {
      const { tabs, activeKey } = workbench.get();
      const nameOf = (key: string | undefined) => (key !== undefined ? tabs.find((t) => t.key === key)?.name : undefined);
      const ranTabName = nameOf(runs.get().lastRun?.tabKey) ?? "Nuvra";
      const watchedTabName = nameOf(runs.get().watchedTab ?? undefined) ?? ranTabName;
      return { ranTabName, watchedTabName, activeTabName: activeTab(tabs, activeKey)?.name ?? "" };
    },
    sameFields,
  );
  return (
    <Panel
      t={t}
      language={page.settings.get().language}
      canvas={canvas}
      onCanvas={(canvas) => page.settings.change({ canvas })}
      height={clampPanelHeight(panelState.height, panelState.windowHeight)}
      view={panelState.view}
      running={run.running}
      lastRun={run.lastRun}
      ranTabName={ranTabName}
      watchedTabName={watchedTabName}
      activeTabName={activeTabName}
      partialOutput={run.partialOutput}
      request={run.request}
      answer={run.answer}
      submitting={run.submitting}
      diagnostics={diagnostics}
      suggestions={suggestions}
      drawing={run.drawing}
      trace={run.trace}
      lessons={lessons}
      onView={(view) => panel.show(view)}
      onAnswer={(answer) => runs.type(answer)}
      onSubmit={() => void runs.submit()}
      onCopy={() => void page.copyOutput()}
      onClear={() => runs.clearOutput()}
      onExpand={() => panel.expand()}
      onReveal={(d) => page.reveal(d)}
      onApplySuggestion={(suggestion, word) => page.applySuggestion(suggestion, word)}
      onClearDrawing={() => runs.clearDrawing()}
      onExport={(svg) => void page.exportDrawing(svg)}
      onExportPng={(svg) => void page.exportPng(svg)}
      onCopyDrawing={(svg) => void page.copyDrawing(svg)}
    />
  );
});

function Panel(p: Props) {
  const { t } = p;
  const tabs: { view: PanelView; label: string; icon: ReactElement; extra?: ReactElement }[] = [
    { view: "output", label: t.output, icon: <Terminal size={14} /> },
    {
      view: "errors",
      label: t.errors,
      icon: <AlertCircle size={14} />,
      extra: <span className={`count-badge${p.diagnostics.length ? " bad" : ""}`}>{p.diagnostics.length}</span>,
    },
    { view: "graphics", label: t.graphics, icon: <Turtle size={14} />, extra: p.drawing ? <span className="drawing-dot" /> : undefined },
    { view: "variables", label: t.variables, icon: <Variable size={14} /> },
  ];
  if (p.lessons.lesson || p.lessons.lastCheck) tabs.push({ view: "check", label: t.check, icon: <CircleCheck size={14} /> });
  // While a watched run goes on, the drawing grows with the turtle on it, which stays after the
  // end until the drawing is cleared or the next run; only a finished drawing is saved or copied.
  const watching = (p.view === "graphics" || p.view === "variables") && p.trace?.picture.shown && (p.running || p.drawing !== null);
  const live = watching ? p.trace!.picture.svg() : null;
  // The arrows show the next view and take the keyboard to its tab.
  const onTabKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = listKey(e, tabs.map((tab) => tab.view), p.view);
    if (next === null) return;
    e.preventDefault();
    p.onView(next);
    e.currentTarget.querySelector<HTMLElement>(`[data-view="${next}"]`)?.focus();
  };
  return (
    <section className="output-panel" style={{ height: p.height }}>
      <div className="panel-toolbar">
        <h2 className="visually-hidden">{t.output}</h2>
        <div className="panel-tabs" role="tablist" aria-label={t.output} onKeyDown={onTabKey}>
          {tabs.map((tab) => (
            <button
              key={tab.view}
              role="tab"
              data-view={tab.view}
              tabIndex={p.view === tab.view ? 0 : -1}
              aria-selected={p.view === tab.view}
              className={`panel-tab${p.view === tab.view ? " active" : ""}`}
              onClick={() => p.onView(tab.view)}
            >
              {tab.icon}
              {tab.label}
              {tab.extra}
            </button>
          ))}
        </div>
        <div className="panel-actions">
          {/* named for what it copies, apart from the drawing's own */}
          <button className="icon-button small" title={`${t.copy} ${t.output}`} aria-label={`${t.copy} ${t.output}`} disabled={!p.lastRun?.result.stdout} onClick={p.onCopy}>
            <Copy size={14} />
          </button>
          <button className="icon-button small" title={t.clear} aria-label={`${t.clear} ${t.output}`} onClick={p.onClear}>
            <Eraser size={14} />
          </button>
          <button className="icon-button small" title={FIXED.expandOutput} aria-label={FIXED.expandOutput} onClick={p.onExpand}>
            <Maximize2 size={14} />
          </button>
        </div>
      </div>
      <div className="panel-body">
        {p.view === "output" && <OutputView {...p} />}
        {p.view === "errors" && <ProblemsView {...p} />}
        {p.view === "graphics" && (
          <GraphicsView
            t={t}
            drawing={p.running ? null : p.drawing}
            picture={live ?? p.drawing}
            onClear={p.onClearDrawing}
            onExport={p.onExport}
            onExportPng={p.onExportPng}
            onCopy={p.onCopyDrawing}
            canvas={p.canvas}
            onCanvas={p.onCanvas}
          />
        )}
        {p.view === "variables" && <VariablesView t={t} trace={p.trace} tabName={p.watchedTabName} picture={live} />}
        {p.view === "check" && <CheckView t={t} lessons={p.lessons} />}
      </div>
    </section>
  );
}

function OutputView(p: Props) {
  const { t } = p;
  const view = useRef<HTMLDivElement>(null);
  // To the end of the output (where a question waits), scrolling only the output.
  useEffect(() => {
    if (view.current) view.current.scrollTop = view.current.scrollHeight;
  }, [p.lastRun, p.view, p.request, p.partialOutput, p.height]);

  let body: ReactElement;
  if (p.running) {
    body = (
      <>
        {p.trace?.paused ? (
          <p className="run-status">
            <CirclePause size={14} />
            {t.pausedAt.replace("{line}", String(p.trace.line))}
          </p>
        ) : (
          <p className="run-status">
            <Loader2 size={14} className="spin" />
            {p.request ? t.waitingInput : t.running}
          </p>
        )}
        {p.partialOutput && <pre className="program-output">{p.partialOutput}</pre>}
        {p.request && <AnswerForm key={`${p.request.run_id}:${p.request.request_id}`} {...p} request={p.request} />}
      </>
    );
  } else if (p.lastRun) {
    const r = p.lastRun.result;
    body = (
      <>
        <p className="run-heading">
          <FileCode2 size={14} className="mint" />
          <span>{p.ranTabName}</span>
          <span className="muted">·</span>
          <span className="muted">{`${r.execution_time_ms} ms`}</span>
        </p>
        <pre className="program-output">{r.stdout}</pre>
        <p className={`run-end ${r.success ? "success" : r.cancelled ? "stopped" : "failure"}`}>
          {r.success ? <CheckCircle2 size={14} /> : <AlertCircle size={14} />}
          <span>{r.success ? t.complete : r.cancelled ? t.cancelled : t.failed}</span>
          <span className="grow" />
          <span className="muted" lang={langMark(p.language, "tk")}>{`${r.instructions.toLocaleString()} buýruk`}</span>
        </p>
      </>
    );
  } else {
    body = (
      <div className="empty-state">
        <Terminal size={30} className="muted" />
        <strong>{t.emptyOutput}</strong>
        <span className="muted">{t.outputHint}</span>
        <kbd>F5</kbd>
      </div>
    );
  }
  return (
    <div className="output-view" ref={view}>
      {body}
    </div>
  );
}

function AnswerForm(p: Props & { request: InputRequest }) {
  const { t } = p;
  // The field takes the keyboard as each question comes (a field put in later has no autofocus).
  const field = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => field.current?.focus(), []);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    p.onSubmit();
  };
  return (
    <form className="answer-form" onSubmit={submit}>
      <label htmlFor="program-answer" id="program-question" className="prompt">
        {p.request.prompt || t.inputAnswer}
      </label>
      <div className="answer-line">
        <input
          id="program-answer"
          ref={field}
          autoComplete="off"
          aria-label={t.inputAnswer}
          aria-describedby="program-question"
          value={p.answer}
          disabled={p.submitting}
          onChange={(e) => p.onAnswer(e.target.value)}
        />
        <button className="primary" type="submit" disabled={p.submitting}>
          {t.inputSend}
          <ArrowRight size={14} />
        </button>
      </div>
    </form>
  );
}

function ProblemsView(p: Props) {
  const { t } = p;
  if (p.diagnostics.length === 0) {
    return (
      <div className="empty-state">
        <CheckCircle2 size={28} className="mint" />
        <span>{t.noErrors}</span>
      </div>
    );
  }
  return (
    <div className="problems">
      {p.diagnostics.map((d, i) => (
        <div key={i} className="problem-entry">
          <button className="problem" onClick={() => p.onReveal(d)}>
            <AlertCircle size={15} className="problem-icon" />
            <span className="problem-text">
              <strong lang={langMark(p.language, "tk")}>{d.message}</strong>
              <span lang={langMark(p.language, "tk")}>{d.suggestion}</span>
              <small className="muted" lang={langMark(p.language, "en")}>{d.original_message}</small>
            </span>
            <span className="problem-location">{diagnosticLocation(p.activeTabName, d)}</span>
          </button>
          {p.suggestions[i]?.candidates.map((word) => (
            <div key={word} className="did-you-mean">
              <Lightbulb size={14} className="did-you-mean-icon" />
              <span>{t.didYouMean.replace("{word}", word)}</span>
              <button className="outline small-tool" onClick={() => p.onApplySuggestion(p.suggestions[i]!, word)}>
                {t.applyFix}
              </button>
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}
