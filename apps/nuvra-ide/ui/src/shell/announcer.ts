// What a screen reader is told as it happens: one polite voice, and an urgent one for what went
// wrong. Each text is said once, in the interface's language; the same text again is said again.
import type { Texts } from "../i18n/texts";
import type { LastCheck } from "../lessons/lessons";
import type { RunState } from "../run/runStore";
import { Store } from "../state/store";

export interface Said {
  text: string;
  count: number; // a new count is a new announcement, even of the same text
}

export class Announcer extends Store<{ polite: Said; urgent: Said }> {
  constructor() {
    super({ polite: { text: "", count: 0 }, urgent: { text: "", count: 0 } });
  }

  readonly say = (text: string, urgent = false): void =>
    this.update((s) => {
      const said = { text, count: s.polite.count + s.urgent.count + 1 };
      return urgent ? { ...s, urgent: said } : { ...s, polite: said };
    });
}

// What a change of the runs tells: a run that ended, a question asked, a step paused at.
export function runNews(before: RunState, after: RunState, t: Texts): { text: string; urgent: boolean }[] {
  const news: { text: string; urgent: boolean }[] = [];
  const ended = after.lastRun;
  if (ended && ended !== before.lastRun) {
    const r = ended.result;
    if (r.success) news.push({ text: t.saidComplete.replace("{n}", r.instructions.toLocaleString()), urgent: false });
    else if (r.cancelled) news.push({ text: t.cancelled, urgent: false });
    else {
      const first = r.diagnostics[0];
      news.push({ text: first ? t.saidProblem.replace("{line}", String(first.line)).replace("{message}", first.message) : t.failed, urgent: true });
    }
  }
  if (after.request && after.request !== before.request) news.push({ text: t.saidQuestion.replace("{prompt}", after.request.prompt.trim() || t.inputAnswer), urgent: false });
  const step = after.running ? after.trace : null;
  if (step?.paused && !(before.running && before.trace?.paused && before.trace.line === step.line)) {
    news.push({ text: t.pausedAt.replace("{line}", String(step.line)), urgent: false });
  }
  return news;
}

// What a lesson check tells when its verdict comes: all passed, how many did, or that it stopped.
export function checkNews(before: LastCheck | null, after: LastCheck | null, t: Texts): string | null {
  if (!after || after === before) return null;
  const { verdict } = after;
  if (verdict.cancelled) return t.checkCancelled;
  if (verdict.passed) return t.checkPassed;
  const passing = verdict.checks.filter((c) => c.passed).length;
  return `${t.checkFailed} ${passing}/${verdict.checks.length}`;
}
