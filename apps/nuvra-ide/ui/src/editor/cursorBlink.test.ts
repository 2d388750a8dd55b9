import { describe, expect, it } from "vitest";
import { BLINKS, HALF_PERIOD_MS, blinkOpacity, nextChange } from "./cursorBlink";

describe("the cursor's stepped blink", () => {
  it("follows the editor's fade: hold, fade out, hold, then back, for twenty half periods", () => {
    const first = Array.from({ length: 10 }, (_, i) => blinkOpacity(i * 50));
    expect(first).toEqual([1, 1, 1, 0.7, 0.3, 0, 0, 0, 0, 0]);
    const second = Array.from({ length: 10 }, (_, i) => blinkOpacity(HALF_PERIOD_MS + i * 50));
    expect(second).toEqual([...first].reverse());
    expect(blinkOpacity(BLINKS * HALF_PERIOD_MS - 1)).toBe(1);
    expect(blinkOpacity(BLINKS * HALF_PERIOD_MS + 5000)).toBe(1);
  });

  it("wakes only when the opacity changes, six times a second, and not after the last blink", () => {
    const changes: number[] = [];
    for (let t: number | null = 0; t !== null; t = nextChange(t)) changes.push(t);
    expect(changes.slice(1, 7)).toEqual([150, 200, 250, 750, 800, 850]);
    expect(changes.length - 1).toBe(3 * BLINKS);
    expect(nextChange(BLINKS * HALF_PERIOD_MS - 1)).toBeNull();
  });
});
