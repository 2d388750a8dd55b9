import { memo, useEffect, useMemo } from "react";
import { CircleCheck, CircleX, Gauge, History, OctagonMinus, RotateCcw, Undo2 } from "lucide-react";
import type { Page } from "../shell/page";
import { rendered } from "../shell/renders";
import { useTexts } from "../shell/useTexts";
import { useSelected, useStore } from "../state/store";
import { changedLines, outcomeWords, whenText, type SnapshotInfo } from "./history";

const SIGNS = { finished: CircleCheck, output: CircleCheck, diagnostic: CircleX, stopped: OctagonMinus, budget: Gauge };

// The active tab's snapshots, newest first, and the one chosen beside the text as it is now.
export const HistoryView = memo(function HistoryView({ page }: { page: Page }) {
  rendered("HistoryView");
  const t = useTexts(page);
  const language = useSelected([page.settings], () => page.settings.get().language);
  const tab = useSelected([page.workbench], () => page.workbench.active());
  const { list, selected, text } = useStore(page.history);
  const key = tab?.key;
  const fileId = tab?.fileId;
  useEffect(() => {
    page.history.load(key ? { key, fileId } : undefined).catch((error: unknown) => page.notify(String(error)));
  }, [page, key, fileId]);

  const now = Date.now();
  const newestFirst = useMemo(() => [...list].reverse(), [list]);
  const current = tab?.content ?? "";
  const changed = useMemo(() => changedLines(text ?? "", current), [text, current]);
  if (!tab) return null;
  return (
    <section className="history-view" aria-label={t.history}>
      <header className="history-head">
        <History size={16} className="mint" />
        <h1>{`${t.history} · ${tab.name}`}</h1>
        <span className="grow" />
        <button className="outline history-action" onClick={() => void page.backToLastRan()} title="Ctrl+Shift+H" aria-keyshortcuts="Control+Shift+H">
          <RotateCcw size={14} />
          {t.backToRan}
        </button>
      </header>
      {list.length === 0 ? (
        <p className="muted history-empty">{t.historyEmpty}</p>
      ) : (
        <div className="history-body">
          <ol className="timeline" aria-label={t.history}>
            {newestFirst.map((s) => (
              <li key={s.id}>
                <TimelineItem
                  snapshot={s}
                  chosen={s.id === selected}
                  words={outcomeWords(s, t, language)}
                  when={whenText(s.at, now, language)}
                  onChoose={() => void page.history.select({ key: tab.key, fileId: tab.fileId }, s.id)}
                />
              </li>
            ))}
          </ol>
          <div className="history-compare">
            <div className="compare-side">
              <div className="compare-head">
                <span>{t.historyThen}</span>
                <span className="grow" />
                <button className="outline history-action" disabled={text === null} onClick={() => text !== null && page.goBackTo(text)}>
                  <Undo2 size={14} />
                  {t.goBack}
                </button>
              </div>
              <Lines text={text ?? ""} marked={changed.before} kind="removed" label={t.historyThen} />
            </div>
            <div className="compare-side">
              <div className="compare-head">
                <span>{t.historyNow}</span>
              </div>
              <Lines text={current} marked={changed.after} kind="added" label={t.historyNow} />
            </div>
          </div>
        </div>
      )}
    </section>
  );
});

function TimelineItem(p: { snapshot: SnapshotInfo; chosen: boolean; words: string; when: string; onChoose(): void }) {
  const Sign = SIGNS[p.snapshot.ending];
  return (
    <button className={`timeline-item ${p.snapshot.ending}${p.chosen ? " chosen" : ""}`} aria-pressed={p.chosen} onClick={p.onChoose}>
      <Sign size={15} className="sign" aria-hidden="true" />
      <span className="words">{p.words}</span>
      <span className="when muted">{p.when}</span>
    </button>
  );
}

function Lines({ text, marked, kind, label }: { text: string; marked: Set<number>; kind: string; label: string }) {
  const lines = text.split("\n");
  return (
    <pre className="compare-lines" aria-label={label}>
      {lines.map((line, i) => (
        <div key={i} className={marked.has(i + 1) ? `line ${kind}` : "line"}>
          <span className="number">{i + 1}</span>
          <span className="code">{line || " "}</span>
        </div>
      ))}
    </pre>
  );
}
