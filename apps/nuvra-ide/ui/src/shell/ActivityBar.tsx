import { BookOpen, Files, Settings as SettingsIcon } from "lucide-react";
import type { Texts } from "../i18n/texts";
import { FIXED } from "../i18n/texts";

interface Props {
  t: Texts;
  filesActive: boolean;
  examplesActive: boolean;
  onFiles(): void;
  onExamples(): void;
  onSettings(): void;
}

export function ActivityBar({ t, filesActive, examplesActive, onFiles, onExamples, onSettings }: Props) {
  return (
    <nav className="activity-bar" aria-label={FIXED.navigation}>
      <button className={`activity${filesActive ? " active" : ""}`} title={t.files} aria-label={t.files} aria-pressed={filesActive} onClick={onFiles}>
        <Files size={20} />
      </button>
      <button className={`activity${examplesActive ? " active" : ""}`} title={t.examples} aria-label={t.examples} aria-pressed={examplesActive} onClick={onExamples}>
        <BookOpen size={20} />
      </button>
      <span className="grow" />
      <button className="activity" title={t.settings} aria-label={t.settings} onClick={onSettings}>
        <SettingsIcon size={19} />
      </button>
      <span className="initial-badge" aria-hidden="true">N</span>
    </nav>
  );
}
