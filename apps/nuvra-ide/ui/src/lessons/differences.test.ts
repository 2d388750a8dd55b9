import { describe, expect, it } from "vitest";
import type { DrawingDifference, Segment } from "../host/types";
import { drawingNotes, drawnLines, markedLine } from "./differences";

describe("a differing line", () => {
  it.each([
    ["Salam, Aýna!", [5, 6], ["Salam", ",", " Aýna!"], false],
    ["Salam Aýna!", [5, 5], ["Salam", "", " Aýna!"], false],
    ["a😀b", [1, 3], ["a", "😀", "b"], false], // ranges count UTF-16 code units
    [null, [0, 0], ["", "", ""], true],
  ] as const)("%j marked at %j", (line, range, parts, missing) => {
    const marked = markedLine(line, [range[0], range[1]]);
    expect([marked.before, marked.marked, marked.after]).toEqual(parts);
    expect(marked.missing).toBe(missing);
  });
});

describe("the child's lines over the wanted drawing", () => {
  const line = (x1: number, y1: number, x2: number, y2: number, colour = "#3b82f6"): Segment => ({ x1, y1, x2, y2, colour });
  it("are moved with a shape, and the wrong ones picked out", () => {
    const extra = line(0, 0, 5, 5);
    const backwards = line(10, 0, 0, 0);
    const red = line(0, 0, 0, 10, "#ef4444");
    const right = line(0, 10, 10, 10);
    const difference: DrawingDifference = {
      wanted: [],
      drawn: [right, extra, backwards, red],
      missing: [],
      extra: [{ ...extra }],
      reversed: [{ ...backwards }],
      wrong_colour: [{ wanted: line(0, 0, 0, 10), drawn: { ...red } }],
      moved_x: 2,
      moved_y: -1,
    };
    const lines = drawnLines(difference);
    expect(lines.map((l) => l.wrong)).toEqual([false, true, true, true]);
    expect(lines[0].segment).toEqual(line(2, 9, 12, 9));
  });
});

describe("what a child is told of a drawing", () => {
  const line = (x1: number, y1: number, x2: number, y2: number): Segment => ({ x1, y1, x2, y2, colour: "#3b82f6" });
  const none: DrawingDifference = { wanted: [], drawn: [], missing: [], extra: [], reversed: [], wrong_colour: [], moved_x: 0, moved_y: 0 };
  it.each<[string, Partial<DrawingDifference>, [number, number, number]]>([
    ["three lines missing", { missing: [line(0, -100, 100, -100), line(100, -100, 100, 0), line(100, 0, 0, 0)] }, [3, 0, 0]],
    ["a turn the other way", { missing: [line(0, -100, 100, -100), line(100, -100, 100, 0)], extra: [line(0, -100, -100, -100)] }, [1, 0, 1]],
    ["a line from nowhere near", { missing: [line(0, -100, 100, -100)], extra: [line(300, 300, 400, 300)] }, [1, 1, 0]],
    ["a shorter line from the right point", { missing: [line(0, 0, 100, 0)], extra: [line(0, 0, 50, 0)] }, [1, 1, 0]],
    ["a line back to front", { reversed: [line(100, 0, 0, 0)] }, [0, 0, 1]],
    ["a turn the other way, the shape moved", { missing: [line(0, 0, 100, 0)], extra: [line(10, 10, -90, 10)], moved_x: -10, moved_y: -10 }, [0, 0, 1]],
  ])("%s", (_, found, [missing, extra, wrongWay]) => {
    expect(drawingNotes({ ...none, ...found })).toMatchObject({ missing, extra, wrongWay });
  });
});
