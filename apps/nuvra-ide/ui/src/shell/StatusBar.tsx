import { memo } from "react";
import { AlertCircle, CloudOff, ShieldCheck } from "lucide-react";
import { sameFields, useSelected, useStore } from "../state/store";
import type { Page } from "./page";
import { rendered } from "./renders";
import { TEXTS } from "../i18n/texts";
import { useTexts } from "./useTexts";

export const StatusBar = memo(function StatusBar({ page }: { page: Page }) {
  rendered("StatusBar");
  const t = useTexts(page);
  const { line, column } = useStore(page.caret);
  const { running, pausedLine, watchedName } = useSelected(
    [page.runs, page.workbench],
    () => {
      const run = page.runs.get();
      const watched = run.watchedTab !== null ? page.workbench.get().tabs.find((tab) => tab.key === run.watchedTab) : undefined;
      // a watched run waiting at this line, in the tab named
      return { running: run.running, pausedLine: run.running && run.trace?.paused ? run.trace.line : null, watchedName: watched?.name ?? null };
    },
    sameFields,
  );
  const problems = useSelected([page.workbench, page.runs, page.checks], () => page.diagnostics().length);
  // the last autosave failed: unsaved work would be lost with the program
  const unkept = useSelected([page.autosave], () => page.autosave.get().failing);
  return (
    <footer className="status-bar">
      <span className={`activity-dot${running && pausedLine === null ? " pulsing" : ""}`} />
      {watchedName !== null && <strong className="status-run">{watchedName}</strong>}
      <span>{pausedLine !== null ? t.pausedAt.replace("{line}", String(pausedLine)) : running ? t.running : t.ready}</span>
      <span className="status-problems">
        <AlertCircle size={11} />
        {problems}
      </span>
      {unkept && (
        <span className="status-autosave" role="status" aria-label={t.autosaveOff} title={t.autosaveOff}>
          <CloudOff size={11} aria-hidden />
          {t.autosaveOffShort}
        </span>
      )}
      <span className="grow" />
      <span>{`${t.line} ${line}, ${t.column} ${column}`}</span>
      <span>UTF-8</span>
      <span>Nuvra</span>
      <span className="status-offline" lang={t === TEXTS.en ? undefined : "en"}>
        <ShieldCheck size={11} />
        Offline
      </span>
    </footer>
  );
});
