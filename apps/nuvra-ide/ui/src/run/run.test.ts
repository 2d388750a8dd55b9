import { describe, expect, it } from "vitest";
import { viewAfterRun } from "./run";
import { result } from "./testing";

describe("the view after a run", () => {
  it("shows problems first, then a drawing; a run that only printed stays", () => {
    expect(viewAfterRun(result({ diagnostics: [{ code: "E1" } as never], graphics_svg: "<svg/>" }), "output")).toBe("errors");
    expect(viewAfterRun(result({ graphics_svg: "<svg/>" }), "output")).toBe("graphics");
    expect(viewAfterRun(result(), "output")).toBe("output");
    expect(viewAfterRun(result(), "graphics")).toBe("graphics");
    expect(viewAfterRun(result(), "variables")).toBe("output");
  });
});
