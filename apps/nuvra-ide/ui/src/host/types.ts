// The shapes of what the program answers.
export interface Diagnostic {
  code: string;
  message: string;
  original_message: string;
  suggestion: string;
  line: number;
  column: number;
  severity?: string;
}

export interface RunResult {
  success: boolean;
  stdout: string;
  diagnostics: Diagnostic[];
  graphics_svg: string | null;
  execution_time_ms: number;
  instructions: number;
  cancelled: boolean;
}

export interface InputRequest {
  run_id: string;
  request_id: number;
  prompt: string;
  stdout: string;
}

// Where a watched run is, sent at each pause and now and then while it runs.
export interface TraceEvent {
  run_id: string;
  line: number;
  column: number;
  depth: number;
  calls: { name: string; line: number; arguments: string }[]; // innermost first, arguments as written
  returned: TracedReturn[]; // calls that came back since the last event, the latest few
  variables: TracedVariable[]; // locals, then globals, each by name
  segments: Segment[]; // drawn since the last event
  turtle: { x: number; y: number; heading: number };
  output: string; // written since the last event
  output_at: number; // where that text begins in the whole output, in UTF-16 code units
  step: number; // the statement, counted from 1 since the run started
  rewound: boolean; // the run went back: the output and drawing begin anew with this event
  paused: boolean;
}

export interface TracedReturn {
  name: string;
  arguments: string;
  value: string; // as written in a program
}

export interface TracedVariable {
  name: string;
  scope: "local" | "global";
  text: string;
}

export interface Segment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  colour: string;
}

export interface HostDocument {
  id: string;
  path: string;
  name: string;
  content: string;
}

export interface WorkspaceFile {
  name: string;
  relative: string;
}

export interface Workspace {
  name: string;
  path: string;
  files: WorkspaceFile[];
}

// The page's tab strip as the program kept it for the life of its process (restore_session).
export interface KeptSession {
  tabs: KeptTab[];
  active: string | null; // the key of the active tab
}

export interface KeptTab {
  key: string;
  name: string;
  content: string;
  saved: string;
  file_id: string | null;
  path: string | null;
  stop_lines: number[];
}
