// What a watched run shows between two events: the line, the calls, the variables with the ones
// that changed, and the drawing so far with the turtle on it. Kept apart from the window so the
// rules can be followed without one.
import type { Segment, TraceEvent, TracedReturn, TracedVariable } from "../host/types";

// A statement's wait at each step of the speed slider, slowest first; the last is full speed.
export const STEP_MS = [1000, 250, 67, 20, 0] as const;
export const FULL_SPEED = STEP_MS.length - 1;
export const stepMsOf = (speed: number): number => STEP_MS[Math.min(Math.max(speed, 0), FULL_SPEED)]!;
export const statementsPerSecond = (speed: number): number => Math.round(1000 / STEP_MS[speed]!);

export interface Trace {
  line: number;
  step: number; // the statement, counted from 1: one step back is possible past the first
  column: number;
  calls: TraceEvent["calls"];
  returned: TracedReturn[]; // what the calls that ended since the last step gave back
  variables: TracedVariable[];
  changed: ReadonlySet<string>; // variableKey of each value new or changed since the last event
  paused: boolean;
  picture: LivePicture;
}

export const variableKey = (v: TracedVariable): string => `${v.scope}:${v.name}`;

// The trace after `event`. Values are compared with the event before, within the same call: a
// call that begins or ends brings other locals, which are not changes.
export function followTrace(before: Trace | null, event: TraceEvent): Trace {
  const previous = new Map((before?.variables ?? []).map((v) => [variableKey(v), v.text]));
  const sameCall = before !== null && sameCalls(before.calls, event.calls);
  const changed = new Set<string>();
  if (before) {
    for (const v of event.variables) {
      const key = variableKey(v);
      if (v.scope === "local" && !sameCall) continue;
      if (previous.get(key) !== v.text) changed.add(key);
    }
  }
  return {
    line: event.line,
    step: event.step ?? 0,
    column: event.column,
    calls: event.calls,
    returned: event.returned ?? [],
    variables: event.variables,
    changed,
    paused: event.paused,
    picture: (before && !event.rewound ? before.picture : EMPTY_PICTURE).with(event.segments, event.turtle),
  };
}

const sameCalls = (a: TraceEvent["calls"], b: TraceEvent["calls"]) =>
  a.length === b.length && a.every((call, i) => call.name === b[i]!.name && call.line === b[i]!.line);

const MARGIN = 24; // as the finished drawing's
const SMALLEST_STAGE = 64; // half the side of the first stage

// The half side of the stage that holds everything within `reach` of the turtle's start: it
// doubles when the drawing leaves it, and never shrinks, so the drawing keeps still as it grows.
export const stageFor = (reach: number): number => {
  let half = SMALLEST_STAGE;
  while (half < reach + MARGIN) half *= 2;
  return half;
};

// The drawing as it grows, with the turtle: only shown while the run goes on, never saved. Each
// event adds its segments to the markup once; the stage grows in steps to hold them and the turtle.
export class LivePicture {
  private constructor(
    private readonly paths: string,
    readonly segments: number,
    readonly stage: number, // half the side of the square stage, centred where the turtle began
    readonly turtle: { x: number; y: number; heading: number },
  ) {}

  static empty(): LivePicture {
    return new LivePicture("", 0, SMALLEST_STAGE, { x: 0, y: 0, heading: -90 });
  }

  with(segments: Segment[], turtle: TraceEvent["turtle"]): LivePicture {
    let reach = 0;
    let paths = this.paths;
    for (const s of segments) {
      paths += `<path d="M ${s.x1.toFixed(3)} ${s.y1.toFixed(3)} L ${s.x2.toFixed(3)} ${s.y2.toFixed(3)}" stroke="${colourOf(s.colour)}"/>`;
      reach = Math.max(reach, Math.abs(s.x1), Math.abs(s.y1), Math.abs(s.x2), Math.abs(s.y2));
    }
    const { x, y, heading } = turtle;
    const same = segments.length === 0 && x === this.turtle.x && y === this.turtle.y && heading === this.turtle.heading;
    if (same) return this;
    const stage = Math.max(this.stage, stageFor(Math.max(reach, Math.abs(x), Math.abs(y))));
    return new LivePicture(paths, this.segments + segments.length, stage, turtle);
  }

  // Anything to show: a line drawn, or the turtle moved or turned.
  get shown(): boolean {
    const t = this.turtle;
    return this.segments > 0 || t.x !== 0 || t.y !== 0 || t.heading !== -90;
  }

  svg(): string {
    const t = this.turtle;
    const half = this.stage;
    // The lines keep their width on screen, and the turtle its size, however large the stage.
    const size = half / 14;
    const corner = (degrees: number, length: number) => {
      const a = ((t.heading + degrees) * Math.PI) / 180;
      return `${(t.x + Math.cos(a) * length).toFixed(3)} ${(t.y + Math.sin(a) * length).toFixed(3)}`;
    };
    const turtle = `<polygon class="turtle" points="${corner(0, size * 1.4)} ${corner(140, size)} ${corner(-140, size)}" fill="#10b981" stroke="#064e3b" stroke-width="1.5" vector-effect="non-scaling-stroke"/>`;
    return (
      `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${-half} ${-half} ${2 * half} ${2 * half}">` +
      `<style>path{vector-effect:non-scaling-stroke}</style>` +
      `<g fill="none" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${this.paths}</g>${turtle}</svg>`
    );
  }
}

const EMPTY_PICTURE = LivePicture.empty();

// Colours come from the program's host as "#rrggbb"; anything else is drawn grey rather than
// let into the markup.
const colourOf = (colour: string): string => (/^#[0-9a-f]{6}$/i.test(colour) ? colour : "#888888");
