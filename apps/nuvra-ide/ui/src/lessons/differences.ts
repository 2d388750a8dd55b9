// What a child is shown of a failed check: the first line of output that differs, with the
// differing letters marked, and what is wrong with a drawing, line by line. The verdict itself is
// the program's; these only explain it.
import type { Segment } from "../host/types";

// A line as shown: the text before, in and after the marked part.
export interface MarkedLine {
  before: string;
  marked: string;
  after: string;
  missing: boolean; // the output has no such line
}

export interface LineDifference {
  line: number; // 1-based
  expected: MarkedLine;
  got: MarkedLine;
}

const linesOf = (text: string, loose: boolean): string[] => {
  const lines = text.split("\n");
  if (!loose) return lines;
  const trimmed = lines.map((line) => line.replace(/[ \t\r]+$/, ""));
  while (trimmed.length > 0 && trimmed[trimmed.length - 1] === "") trimmed.pop();
  return trimmed;
};

const same = (a: string, b: string, loose: boolean) => (loose ? a.toLocaleLowerCase("tr") === b.toLocaleLowerCase("tr") : a === b);

// The first line that differs, or null when none does (as the loose comparison sees them: ends
// of lines, blanks at line ends and letter case ignored).
export function firstDifference(expected: string, got: string, loose: boolean): LineDifference | null {
  const want = linesOf(expected, loose);
  const have = linesOf(got, loose);
  for (let i = 0; i < Math.max(want.length, have.length); i++) {
    const a = want[i];
    const b = have[i];
    if (a !== undefined && b !== undefined && same(a, b, loose)) continue;
    const [expectedLine, gotLine] = marked(a, b, loose);
    return { line: i + 1, expected: expectedLine, got: gotLine };
  }
  return null;
}

// Marks what lies between the common start and the common end of the two lines, letter by letter.
function marked(a: string | undefined, b: string | undefined, loose: boolean): [MarkedLine, MarkedLine] {
  const x = Array.from(a ?? "");
  const y = Array.from(b ?? "");
  let start = 0;
  while (start < x.length && start < y.length && same(x[start], y[start], loose)) start++;
  let end = 0;
  while (end < x.length - start && end < y.length - start && same(x[x.length - 1 - end], y[y.length - 1 - end], loose)) end++;
  const split = (letters: string[], missing: boolean): MarkedLine => ({
    before: letters.slice(0, start).join(""),
    marked: letters.slice(start, letters.length - end).join(""),
    after: letters.slice(letters.length - end).join(""),
    missing,
  });
  return [split(x, a === undefined), split(y, b === undefined)];
}

// ---- drawings

export const TOLERANCE = 0.5;

export interface DrawingDifference {
  missing: Segment[]; // wanted, not drawn
  extra: Segment[]; // drawn, not wanted
  wrongWay: Segment[]; // drawn from a right point, in another direction
  wrongColour: Segment[]; // in the right place, in another colour
  drawn: Segment[]; // the child's lines as compared (moved with `moved`), the others among them
}

const near = (a: number, b: number) => Math.abs(a - b) <= TOLERANCE;
const samePoint = (ax: number, ay: number, bx: number, by: number) => near(ax, bx) && near(ay, by);
const samePlace = (a: Segment, b: Segment) =>
  (samePoint(a.x1, a.y1, b.x1, b.y1) && samePoint(a.x2, a.y2, b.x2, b.y2)) ||
  (samePoint(a.x1, a.y1, b.x2, b.y2) && samePoint(a.x2, a.y2, b.x1, b.y1));
const sharesAnEnd = (a: Segment, b: Segment) =>
  samePoint(a.x1, a.y1, b.x1, b.y1) || samePoint(a.x1, a.y1, b.x2, b.y2) || samePoint(a.x2, a.y2, b.x1, b.y1) || samePoint(a.x2, a.y2, b.x2, b.y2);
const lengthOf = (s: Segment) => Math.hypot(s.x2 - s.x1, s.y2 - s.y1);

// The lowest corner of a drawing's bounds: a shape drawn elsewhere is compared from there.
function corner(segments: readonly Segment[]): { x: number; y: number } {
  let x = Infinity;
  let y = Infinity;
  for (const s of segments) {
    x = Math.min(x, s.x1, s.x2);
    y = Math.min(y, s.y1, s.y2);
  }
  return Number.isFinite(x) ? { x, y } : { x: 0, y: 0 };
}

const shifted = (s: Segment, by: { x: number; y: number }): Segment => ({ ...s, x1: s.x1 + by.x, y1: s.y1 + by.y, x2: s.x2 + by.x, y2: s.y2 + by.y });

// Pairs the child's lines with the wanted ones: same place and colour first, then same place,
// then a line of the same length from a wanted line's end; what is left over is missing or extra.
// With `moved`, the child's drawing is first moved onto the wanted one.
export function drawingDifference(expected: readonly Segment[], got: readonly Segment[], moved: boolean): DrawingDifference {
  const shift = moved && got.length > 0 ? { x: corner(expected).x - corner(got).x, y: corner(expected).y - corner(got).y } : { x: 0, y: 0 };
  const wanted = [...expected];
  const all = got.map((s) => shifted(s, shift));
  let drawn = [...all];
  const take = (match: (w: Segment, d: Segment) => boolean): Segment[] => {
    const taken: Segment[] = [];
    drawn = drawn.filter((d) => {
      const i = wanted.findIndex((w) => match(w, d));
      if (i < 0) return true;
      wanted.splice(i, 1);
      taken.push(d);
      return false;
    });
    return taken;
  };
  take((w, d) => samePlace(w, d) && w.colour.toLowerCase() === d.colour.toLowerCase());
  const wrongColour = take(samePlace);
  const wrongWay = take((w, d) => sharesAnEnd(w, d) && near(lengthOf(w), lengthOf(d)));
  return { missing: wanted, extra: drawn, wrongWay, wrongColour, drawn: all };
}
