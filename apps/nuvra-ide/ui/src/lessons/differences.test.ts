import { describe, expect, it } from "vitest";
import type { Segment } from "../host/types";
import { drawingDifference, firstDifference } from "./differences";

describe("the first line of output that differs", () => {
  it.each([
    // expected, got, loose, line, [expected before|marked|after], [got before|marked|after]
    ["1\n2\n3\n", "1\n2\n3\n", false, null, null, null],
    ["1\n2\n3\n", "1\n5\n3\n", false, 2, ["", "2", ""], ["", "5", ""]],
    ["Salam, Aýna!\n", "Salam Aýna!\n", false, 1, ["Salam", ",", " Aýna!"], ["Salam", "", " Aýna!"]],
    ["Salam\n", "SALAM  \r\n\n", true, null, null, null],
    ["Salam\n", "SALAM  \r\n\n", false, 1, ["S", "alam", ""], ["S", "ALAM  \r", ""]],
    ["1\n2\n", "1\n", false, 2, ["", "2", ""], ["", "", ""]],
    ["1\n", "1\n2\n", true, 2, ["", "", ""], ["", "2", ""]],
    ["üýtgeýän\n", "üytgeýän\n", false, 1, ["ü", "ý", "tgeýän"], ["ü", "y", "tgeýän"]],
  ] as const)("of %j and %j (loose %s) is line %s", (expected, got, loose, line, want, have) => {
    const difference = firstDifference(expected, got, loose);
    if (line === null) return expect(difference).toBeNull();
    expect(difference?.line).toBe(line);
    const parts = (l: { before: string; marked: string; after: string }) => [l.before, l.marked, l.after];
    expect(parts(difference!.expected)).toEqual(want);
    expect(parts(difference!.got)).toEqual(have);
  });

  it("tells a line that is not there from an empty one", () => {
    const difference = firstDifference("a\nb", "a", false)!;
    expect(difference.got.missing).toBe(true);
    expect(difference.expected.missing).toBe(false);
  });
});

describe("what is wrong with a drawing", () => {
  const line = (x1: number, y1: number, x2: number, y2: number, colour = "#3b82f6"): Segment => ({ x1, y1, x2, y2, colour });
  const square = [line(0, 0, 100, 0), line(100, 0, 100, 100), line(100, 100, 0, 100), line(0, 100, 0, 0)];
  const counts = (d: ReturnType<typeof drawingDifference>) => [d.missing.length, d.extra.length, d.wrongWay.length, d.wrongColour.length];

  it.each([
    ["the same lines, reordered and reversed, a little off", [square[2], line(100.3, 0.2, 0, 0), square[1], square[3]], false, [0, 0, 0, 0]],
    ["three lines missing", [square[0]], false, [3, 0, 0, 0]],
    ["one line too many", [...square, line(0, 0, 50, 50)], false, [0, 1, 0, 0]],
    ["a line from a right point the wrong way", [square[0], square[1], square[2], line(0, 100, 0, 200)], false, [0, 0, 1, 0]],
    ["a line in another colour", [square[0], square[1], square[2], line(0, 100, 0, 0, "#ef4444")], false, [0, 0, 0, 1]],
    ["the shape moved, when any place will do", square.map((s) => ({ ...s, x1: s.x1 + 40, x2: s.x2 + 40, y1: s.y1 - 7, y2: s.y2 - 7 })), true, [0, 0, 0, 0]],
    ["the shape moved, when the place matters", square.map((s) => ({ ...s, x1: s.x1 + 40, x2: s.x2 + 40 })), false, [4, 4, 0, 0]],
  ] as const)("%s", (_, got, moved, expected) => {
    expect(counts(drawingDifference(square, got, moved))).toEqual(expected);
  });
});
