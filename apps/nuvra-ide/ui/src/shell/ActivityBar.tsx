import { memo } from "react";
import { BookOpen, Files, GraduationCap, History, Settings as SettingsIcon, Users } from "lucide-react";
import { FIXED } from "../i18n/texts";
import { sameFields, useSelected } from "../state/store";
import type { Page } from "./page";
import { rendered } from "./renders";
import { useTexts } from "./useTexts";

export const ActivityBar = memo(function ActivityBar({ page, onSettings }: { page: Page; onSettings(): void }) {
  rendered("ActivityBar");
  const { workbench, lessons } = page;
  const t = useTexts(page);
  const { filesActive, examplesActive, lessonsActive, classActive, historyActive } = useSelected(
    [workbench, lessons],
    () => {
      const { explorerVisible, mainView } = workbench.get();
      const lessonsActive = lessons.get().visible;
      return {
        filesActive: explorerVisible && !lessonsActive && mainView === "editor",
        examplesActive: mainView === "examples",
        lessonsActive,
        classActive: mainView === "class",
        historyActive: mainView === "history",
      };
    },
    sameFields,
  );
  // The lessons take the files' place in the side bar while they show.
  const onFiles = () => {
    if (lessons.get().visible) {
      lessons.hide();
      workbench.showExplorer(true);
    } else workbench.toggleFiles();
  };
  const onLessons = () => lessons.toggle();
  const onExamples = () => workbench.showView(workbench.get().mainView === "examples" ? "editor" : "examples");
  const onClass = () => workbench.showView(workbench.get().mainView === "class" ? "editor" : "class");
  const onHistory = () => workbench.showView(workbench.get().mainView === "history" ? "editor" : "history");
  return (
    <nav className="activity-bar" aria-label={FIXED.navigation}>
      <button className={`activity${filesActive ? " active" : ""}`} title={t.files} aria-label={t.files} aria-pressed={filesActive} onClick={onFiles}>
        <Files size={20} />
      </button>
      <button className={`activity${examplesActive ? " active" : ""}`} title={t.examples} aria-label={t.examples} aria-pressed={examplesActive} onClick={onExamples}>
        <BookOpen size={20} />
      </button>
      <button className={`activity${lessonsActive ? " active" : ""}`} title={t.lessons} aria-label={t.lessons} aria-pressed={lessonsActive} onClick={onLessons}>
        <GraduationCap size={20} />
      </button>
      <button className={`activity${historyActive ? " active" : ""}`} title={t.history} aria-label={t.history} aria-pressed={historyActive} onClick={onHistory}>
        <History size={20} />
      </button>
      <button className={`activity${classActive ? " active" : ""}`} title={t.classView} aria-label={t.classView} aria-pressed={classActive} onClick={onClass}>
        <Users size={20} />
      </button>
      <span className="grow" />
      <button className="activity" title={t.settings} aria-label={t.settings} onClick={onSettings}>
        <SettingsIcon size={19} />
      </button>
      <span className="initial-badge" aria-hidden="true">N</span>
    </nav>
  );
});
