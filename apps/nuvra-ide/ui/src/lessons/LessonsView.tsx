// The lesson in the side bar: its tasks with their state, the text of the one chosen, its hints,
// and Start and Check. The teacher's texts are shown as written, as plain text.
import { memo } from "react";
import { ChevronsLeft, CircleCheck, CircleDot, Circle, FolderOpen, GraduationCap, Lightbulb, ListChecks, Loader2, PartyPopper, Play, Send, Square, Users } from "lucide-react";
import { FIXED, type Texts } from "../i18n/texts";
import type { LessonTask } from "../host/types";
import type { Page } from "../shell/page";
import { rendered } from "../shell/renders";
import { useTexts } from "../shell/useTexts";
import { useStore } from "../state/store";
import { stateOf, type TaskState } from "./lessons";

const stateIcon = (state: TaskState) =>
  state === "done" ? <CircleCheck size={15} className="mint" /> : state === "tried" ? <CircleDot size={15} className="blue" /> : <Circle size={15} className="muted" />;

const stateText = (t: Texts, state: TaskState) => (state === "done" ? t.taskDone : state === "tried" ? t.taskTried : t.taskNew);

export const LessonsView = memo(function LessonsView({ page }: { page: Page }) {
  rendered("LessonsView");
  const { lessons } = page;
  const t = useTexts(page);
  const s = useStore(lessons);
  const english = page.settings.get().language === "en";
  const lesson = s.lesson;
  const task = lessons.task(s.selected);
  return (
    <aside className="lessons-view" aria-label={t.lessons}>
      <div className="explorer-heading">
        <span className="spaced">{t.lessons}</span>
        <button className="icon-button small" title={t.openLesson} aria-label={t.openLesson} disabled={s.opening} onClick={() => void lessons.open(null)}>
          <FolderOpen size={14} />
        </button>
        <button className="icon-button small" title={t.close} aria-label={FIXED.collapseSidebar} onClick={() => lessons.hide()}>
          <ChevronsLeft size={15} />
        </button>
      </div>
      {!lesson ? (
        <div className="lesson-empty">
          <GraduationCap size={30} className="mint" />
          <p className="muted">{t.lessonHint}</p>
          <button className="outline" disabled={s.opening} onClick={() => void lessons.open(null)}>
            {s.opening ? <Loader2 size={14} className="spin" /> : <FolderOpen size={14} />}
            {t.openLesson}
          </button>
        </div>
      ) : (
        <>
          <div className="lesson-head">
            <h2>{(english && lesson.title_en) || lesson.title}</h2>
            <p className="lesson-text muted">{(english && lesson.description_en) || lesson.description}</p>
          </div>
          <p className="section-label">
            <ListChecks size={13} /> {t.lessonTasks}
          </p>
          <ol className="task-list">
            {lesson.tasks.map((each) => {
              const state = stateOf(s.progress[each.id]);
              return (
                <li key={each.id}>
                  <button
                    className={`task-item${each.id === s.selected ? " selected" : ""}${s.celebrating === each.id ? " celebrate" : ""}`}
                    aria-current={each.id === s.selected}
                    aria-label={`${each.title}: ${stateText(t, state)}`}
                    title={stateText(t, state)}
                    onClick={() => lessons.select(each.id)}
                  >
                    {stateIcon(state)}
                    <span className="task-title">{each.title}</span>
                  </button>
                </li>
              );
            })}
          </ol>
          {task && <TaskDetail page={page} t={t} task={task} />}
        </>
      )}
    </aside>
  );
});

function TaskDetail({ page, t, task }: { page: Page; t: Texts; task: LessonTask }) {
  const { lessons } = page;
  const s = useStore(lessons);
  const shownHints = task.hints.slice(0, s.hints[task.id] ?? 0);
  const checking = s.checking !== null;
  return (
    <section className="task-detail" aria-label={task.title}>
      <h3>{task.title}</h3>
      <p className="lesson-text">{task.text}</p>
      {s.celebrating === task.id && (
        <p className="cheer" role="status">
          <PartyPopper size={16} />
          {t.taskDoneCheer}
        </p>
      )}
      {shownHints.map((hint, i) => (
        <p key={i} className="hint">
          <Lightbulb size={14} className="did-you-mean-icon" />
          <span className="lesson-text">{hint}</span>
        </p>
      ))}
      <div className="task-actions">
        <button className="primary" onClick={() => lessons.start(task.id)}>
          <Play size={14} />
          {t.startTask}
        </button>
        {checking ? (
          <button className="outline" onClick={() => void lessons.stop()}>
            <Square size={13} />
            {t.stop}
          </button>
        ) : (
          <button className="outline" title="F8" aria-keyshortcuts="F8" onClick={() => void page.check()}>
            <CircleCheck size={14} />
            {`${t.check} (F8)`}
          </button>
        )}
        {shownHints.length < task.hints.length && (
          <button className="text-button" onClick={() => lessons.showHint(task.id)}>
            {shownHints.length === 0 ? t.hint : t.nextHint}
          </button>
        )}
        <button className="outline" onClick={() => page.handIn(task.id)}>
          <Send size={14} />
          {t.handIn}
        </button>
        <button className="outline" onClick={() => page.workbench.showView("class")}>
          <Users size={14} />
          {t.classView}
        </button>
      </div>
    </section>
  );
}
