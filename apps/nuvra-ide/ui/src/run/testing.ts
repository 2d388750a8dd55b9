// What the run module's tests share: a program's answer and a watched run's moment, each with
// only what a test changes written out.
import type { RunResult, TraceEvent } from "../host/types";

export const result = (change: Partial<RunResult> = {}): RunResult => ({
  success: true,
  stdout: "",
  diagnostics: [],
  graphics_svg: null,
  execution_time_ms: 3,
  instructions: 10,
  cancelled: false,
  ...change,
});

export const event = (change: Partial<TraceEvent> = {}): TraceEvent => ({
  run_id: "run-1",
  line: 1,
  column: 1,
  depth: 0,
  calls: [],
  returned: [],
  variables: [],
  segments: [],
  turtle: { x: 0, y: 0, heading: -90 },
  output: "",
  output_at: 0,
  step: 1,
  rewound: false,
  paused: true,
  ...change,
});
export const global = (name: string, text: string) => ({ name, scope: "global" as const, text });
export const local = (name: string, text: string) => ({ name, scope: "local" as const, text });
