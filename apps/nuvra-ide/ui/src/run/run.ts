// The rules of a run that do not need a window: the answer's size, and which view follows.
import type { RunResult } from "../host/types";

export type PanelView = "output" | "errors" | "graphics" | "variables" | "check";

export const MAX_ANSWER_BYTES = 65_536;

export const utf8Length = (text: string): number => new TextEncoder().encode(text).length;

export const answerTooLong = (answer: string): boolean => utf8Length(answer) > MAX_ANSWER_BYTES;

// Problems first, then a drawing; a run that only printed leaves the view as it is, except the
// variables a watched run showed: its output ends it.
export function viewAfterRun(result: RunResult, current: PanelView): PanelView {
  if (result.diagnostics.length > 0) return "errors";
  if (result.graphics_svg) return "graphics";
  return current === "variables" || current === "check" ? "output" : current;
}

// A fresh id per run, so answers and events of an older run are told apart.
export const newRunId = (): string => crypto.randomUUID();
