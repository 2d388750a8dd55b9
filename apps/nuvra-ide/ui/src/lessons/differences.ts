// How a failed check is shown: the differing stretch of a line marked, and the child's lines that
// are wrong picked out of the drawing. The comparison itself is the program's; these only lay
// out what it found.
import type { DrawingDifference, Segment } from "../host/types";

// A line as shown: the text before, in and after the marked part.
export interface MarkedLine {
  before: string;
  marked: string;
  after: string;
  missing: boolean; // the output has no such line
}

// `range` in UTF-16 code units, as JavaScript strings count.
export function markedLine(line: string | null, [begin, end]: [number, number]): MarkedLine {
  const text = line ?? "";
  return { before: text.slice(0, begin), marked: text.slice(begin, end), after: text.slice(end), missing: line === null };
}

const sameSegment = (a: Segment, b: Segment) => a.x1 === b.x1 && a.y1 === b.y1 && a.x2 === b.x2 && a.y2 === b.y2 && a.colour === b.colour;

// The child's lines as they lie over the wanted drawing (moved with it for a shape), and which of
// them are wrong: drawn the wrong way, in another colour, or not wanted at all.
export function drawnLines(difference: DrawingDifference): { segment: Segment; wrong: boolean }[] {
  const wrong = [...difference.extra, ...difference.reversed, ...difference.wrong_colour.map((pair) => pair.drawn)];
  return difference.drawn.map((s) => ({
    segment: { ...s, x1: s.x1 + difference.moved_x, y1: s.y1 + difference.moved_y, x2: s.x2 + difference.moved_x, y2: s.y2 + difference.moved_y },
    wrong: wrong.some((w) => sameSegment(w, s)),
  }));
}

// Within this distance two points are the same, as the program compares drawings.
const TOLERANCE = 0.5;
const near = (a: number, b: number) => Math.abs(a - b) <= TOLERANCE;
const meets = (a: Segment, b: Segment) =>
  [[a.x1, a.y1], [a.x2, a.y2]].some(([x, y]) => (near(x, b.x1) && near(y, b.y1)) || (near(x, b.x2) && near(y, b.y2)));
const lengthOf = (s: Segment) => Math.hypot(s.x2 - s.x1, s.y2 - s.y1);

// What a child is told of a drawing. A line drawn from a wanted line's end with its length but in
// another direction "goes the wrong way" rather than being one missing and one too many; so does
// one drawn back to front.
export function drawingNotes(difference: DrawingDifference): { missing: number; extra: number; wrongWay: number; wrongColour: number } {
  const missing = [...difference.missing];
  let wrongWay = difference.reversed.length;
  let extra = 0;
  for (const drawn of difference.extra) {
    const moved = { ...drawn, x1: drawn.x1 + difference.moved_x, y1: drawn.y1 + difference.moved_y, x2: drawn.x2 + difference.moved_x, y2: drawn.y2 + difference.moved_y };
    const i = missing.findIndex((wanted) => meets(wanted, moved) && near(lengthOf(wanted), lengthOf(moved)));
    if (i < 0) extra++;
    else {
      missing.splice(i, 1);
      wrongWay++;
    }
  }
  return { missing: missing.length, extra, wrongWay, wrongColour: difference.wrong_colour.length };
}
