import { describe, expect, it } from "vitest";
import { StopPoints } from "./stopPoints";

describe("stopping points", () => {
  it("toggle per tab and follow the lines the editor moved them to", () => {
    const stops = new StopPoints();
    expect(stops.toggle("a", 3)).toEqual([3]);
    expect(stops.toggle("a", 1)).toEqual([1, 3]);
    expect(stops.toggle("a", 3)).toEqual([1]);
    stops.toggle("b", 2);
    stops.moved("a", [4, 1, 4]); // two merged where lines were taken away
    expect(stops.of("a")).toEqual([1, 4]);
    const before = stops.get();
    stops.moved("a", [4, 1]);
    expect(stops.get()).toBe(before); // the same lines change nothing
    stops.forget("a");
    expect([...stops.get().keys()]).toEqual(["b"]);
  });
});
