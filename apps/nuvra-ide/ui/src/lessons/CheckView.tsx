// The last check of a task, in the output panel: each check passed or not and, for one that did
// not, what differs in words a child understands.
import { AlertCircle, CheckCircle2, CircleCheck, CircleX, Loader2, PartyPopper } from "lucide-react";
import type { CheckOutcome, DrawingDifference, OutputDifference, Segment } from "../host/types";
import type { Texts } from "../i18n/texts";
import { drawingNotes, drawnLines, markedLine, type MarkedLine } from "./differences";
import type { LessonsState } from "./lessons";

export function CheckView({ t, lessons }: { t: Texts; lessons: LessonsState }) {
  const { checking, lastCheck, celebrating } = lessons;
  if (checking) {
    return (
      <div className="output-view check-view">
        <p className="run-status">
          <Loader2 size={14} className="spin" />
          {t.checking}
        </p>
      </div>
    );
  }
  if (!lastCheck) {
    return (
      <div className="empty-state">
        <CircleCheck size={30} className="muted" />
        <span className="muted">{t.checkNoTask}</span>
        <kbd>F8</kbd>
      </div>
    );
  }
  const { verdict } = lastCheck;
  const title = lessons.lesson?.tasks.find((task) => task.id === lastCheck.taskId)?.title ?? lastCheck.taskId;
  return (
    <div className="output-view check-view">
      <p className="run-heading">
        <CircleCheck size={14} className="mint" />
        <span>{title}</span>
      </p>
      <p role="status" className={`run-end ${verdict.cancelled ? "stopped" : verdict.passed ? "success" : "failure"}`}>
        {verdict.passed ? celebrating === lastCheck.taskId ? <PartyPopper size={14} /> : <CheckCircle2 size={14} /> : <AlertCircle size={14} />}
        <span>{verdict.cancelled ? t.checkCancelled : verdict.passed ? t.checkPassed : t.checkFailed}</span>
      </p>
      {!verdict.cancelled && (
        <ol className="check-list">
          {verdict.checks.map((outcome, i) => (
            <li key={i} className={`check-item ${outcome.passed ? "passed" : "not-passed"}`}>
              <p className="check-line">
                {outcome.passed ? <CircleCheck size={14} className="mint" /> : <CircleX size={14} className="danger" />}
                <strong>{t.checkNumber.replace("{n}", String(i + 1))}</strong>
                <span>{outcome.passed ? t.checkOk : t.checkNotOk}</span>
                {outcome.answers.length > 0 && <span className="muted">{t.checkAnswers.replace("{answers}", outcome.answers.join(" | "))}</span>}
              </p>
              {!outcome.passed && <Explanation t={t} outcome={outcome} />}
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}

function Explanation({ t, outcome }: { t: Texts; outcome: CheckOutcome }) {
  if (outcome.hidden) return <p className="muted check-note">{t.checkHidden}</p>;
  return (
    <div className="check-explanation">
      {outcome.diagnostic && (
        <div className="problem check-problem">
          <AlertCircle size={15} className="problem-icon" />
          <span className="problem-text">
            <strong>{outcome.diagnostic.message}</strong>
            <span>{outcome.diagnostic.suggestion}</span>
            <small className="muted">{`${outcome.diagnostic.code} · ${t.line} ${outcome.diagnostic.line}:${outcome.diagnostic.column} · ${outcome.diagnostic.original_message}`}</small>
          </span>
        </div>
      )}
      {outcome.wanted_diagnostic && outcome.failure === "diagnostic" && <p className="check-note">{t.expectedCode.replace("{code}", outcome.wanted_diagnostic)}</p>}
      {outcome.unanswered !== null && <p className="check-note">{t.unanswered.replace("{prompt}", outcome.unanswered)}</p>}
      {outcome.output && <OutputDifferenceView t={t} difference={outcome.output} />}
      {outcome.drawing && <DrawingDifferenceView t={t} difference={outcome.drawing} />}
    </div>
  );
}

function OutputDifferenceView({ t, difference }: { t: Texts; difference: OutputDifference }) {
  return (
    <div className="output-difference">
      <p className="check-note">{t.firstDifference.replace("{line}", String(difference.line))}</p>
      <div className="side-by-side">
        <div>
          <span className="muted">{t.expected}</span>
          <Line t={t} line={markedLine(difference.expected, difference.expected_range)} kind="expected" />
        </div>
        <div>
          <span className="muted">{t.got}</span>
          <Line t={t} line={markedLine(difference.got, difference.got_range)} kind="got" />
        </div>
      </div>
    </div>
  );
}

function Line({ t, line, kind }: { t: Texts; line: MarkedLine; kind: "expected" | "got" }) {
  if (line.missing) return <pre className={`difference-line ${kind} muted`}>{t.noLine}</pre>;
  return (
    <pre className={`difference-line ${kind}`}>
      {line.before}
      {line.marked ? <mark>{line.marked}</mark> : <mark className="gap" aria-hidden="true" />}
      {line.after}
    </pre>
  );
}

const countText = (n: number, one: string, many: string) => (n === 1 ? one : many.replace("{n}", String(n)));

function DrawingDifferenceView({ t, difference }: { t: Texts; difference: DrawingDifference }) {
  const { missing, extra, wrongWay, wrongColour } = drawingNotes(difference);
  const notes = [
    missing > 0 && countText(missing, t.oneLineMissing, t.linesMissing),
    extra > 0 && countText(extra, t.oneLineExtra, t.linesExtra),
    wrongWay > 0 && t.wrongWay,
    wrongColour > 0 && t.wrongColour,
  ].filter((note): note is string => typeof note === "string");
  return (
    <div className="drawing-difference">
      <div className="drawing-notes">
        {notes.map((note) => (
          <p key={note} className="check-note">
            {note}
          </p>
        ))}
        <p className="muted check-note">{t.drawingLegend}</p>
      </div>
      <TwoDrawings wanted={difference.wanted} drawn={drawnLines(difference)} label={t.drawingLegend} />
    </div>
  );
}

const PADDING = 12;

// The wanted drawing in grey under the child's in its own colours; the child's lines that are
// wrong are marked with their direction.
function TwoDrawings({ wanted, drawn, label }: { wanted: Segment[]; drawn: { segment: Segment; wrong: boolean }[]; label: string }) {
  const all = [...wanted, ...drawn.map((line) => line.segment)];
  const xs = all.flatMap((s) => [s.x1, s.x2]);
  const ys = all.flatMap((s) => [s.y1, s.y2]);
  const minX = Math.min(0, ...xs) - PADDING;
  const minY = Math.min(0, ...ys) - PADDING;
  const width = Math.max(0, ...xs) - minX + PADDING;
  const height = Math.max(0, ...ys) - minY + PADDING;
  return (
    <svg className="two-drawings" role="img" aria-label={label} viewBox={`${minX} ${minY} ${width} ${height}`} preserveAspectRatio="xMidYMid meet">
      <defs>
        <marker id="wrong-way" viewBox="0 0 10 10" refX="8" refY="5" markerWidth="5" markerHeight="5" orient="auto-start-reverse">
          <path d="M0 0L10 5L0 10z" className="wrong-arrow" />
        </marker>
      </defs>
      <g className="wanted">
        {wanted.map((s, i) => (
          <line key={i} x1={s.x1} y1={s.y1} x2={s.x2} y2={s.y2} />
        ))}
      </g>
      <g className="drawn">
        {drawn.map(({ segment: s, wrong }, i) => (
          <line
            key={i}
            x1={s.x1}
            y1={s.y1}
            x2={s.x2}
            y2={s.y2}
            stroke={s.colour}
            className={wrong ? "wrong" : undefined}
            markerEnd={wrong ? "url(#wrong-way)" : undefined}
          />
        ))}
      </g>
    </svg>
  );
}
