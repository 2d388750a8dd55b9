import { describe, expect, it } from "vitest";
import { event, global, local } from "./testing";
import { followTrace, LivePicture } from "./trace";

describe("the trace", () => {
  it("picks out values new or changed since the last event, locals only within the same call", () => {
    const call = [{ name: "f", line: 9, arguments: "3" }];
    const a = followTrace(null, event({ variables: [global("s", "0")] }));
    expect([...a.changed]).toEqual([]);
    const b = followTrace(a, event({ line: 2, variables: [global("i", "1"), global("s", "0")] }));
    expect([...b.changed]).toEqual(["global:i"]);
    const c = followTrace(b, event({ line: 3, calls: call, variables: [local("n", "3"), global("i", "1"), global("s", "0")] }));
    expect([...c.changed]).toEqual([]); // a call began: its locals are new, not changed
    const d = followTrace(c, event({ line: 4, calls: call, variables: [local("n", "2"), global("i", "1"), global("s", "5")] }));
    expect([...d.changed]).toEqual(["local:n", "global:s"]);
  });

  it("draws what was drawn so far, with the turtle inside the view", () => {
    const start = LivePicture.empty();
    expect(start.shown).toBe(false);
    const turned = start.with([], { x: 0, y: 0, heading: 0 });
    expect(turned.shown).toBe(true);
    const drawn = turned
      .with([{ x1: 0, y1: 0, x2: 100, y2: 0, colour: "#ef4444" }], { x: 100, y: 0, heading: 90 })
      .with([{ x1: 100, y1: 0, x2: 100, y2: 50, colour: '"/><script>' }], { x: 100, y: 80, heading: 90 });
    expect(drawn.segments).toBe(2);
    const svg = drawn.svg();
    // the stage that holds the lines and the turtle with the margin
    expect(svg).toContain('viewBox="-128 -128 256 256"');
    expect(svg).toContain('<path d="M 0.000 0.000 L 100.000 0.000" stroke="#ef4444"/>');
    expect(svg).toContain('stroke="#888888"'); // a colour that is not one is never let in
    expect(svg).not.toContain("script");
    expect(svg.match(/<polygon class="turtle"/g)).toHaveLength(1);
    expect(drawn.with([], { x: 100, y: 80, heading: 90 })).toBe(drawn); // nothing new, nothing made
  });

  it("grows its stage in steps as the drawing leaves it, and never shrinks it", () => {
    const line = (x: number) => [{ x1: 0, y1: 0, x2: x, y2: 0, colour: "#ef4444" }];
    const stages = [50, 110, 300, 20].reduce<LivePicture[]>(
      (pictures, x) => [...pictures, pictures.at(-1)!.with(line(x), { x, y: 0, heading: 0 })],
      [LivePicture.empty()],
    );
    expect(stages.map((p) => p.stage)).toEqual([64, 128, 256, 512, 512]);
    // The turtle keeps its size on screen: a fixed share of the stage.
    const sizes = stages.slice(1).map((p) => {
      const [tip, , back] = p.svg().match(/points="([^"]+)"/)![1]!.split(" ").map(Number);
      return (tip! - back!) / p.stage;
    });
    expect(new Set(sizes.map((s) => s.toFixed(3))).size).toBe(1);
  });
});
