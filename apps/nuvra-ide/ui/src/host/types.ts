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
  read_only?: true; // a child's handed-in work, shown to the teacher
}

// A lesson pack as open_lesson gives it: the teacher's own texts, shown as they were written.
export interface Lesson {
  lesson_id: string;
  path: string;
  title: string;
  description: string;
  title_en: string | null;
  description_en: string | null;
  tasks: LessonTask[];
}

export interface LessonTask {
  id: string;
  title: string;
  text: string;
  start: string; // the starting code, empty when the task gives none
  hints: string[];
  checks: number;
}

export interface TaskProgress {
  id: string;
  done: boolean;
  program: string | null; // the last program checked
}

export interface LessonProgress {
  tasks: TaskProgress[];
  set_aside: string | null; // a damaged file, moved here: the lesson starts afresh
  unreadable: string | null;
}

// One check of a task, as check_task answers it; what differs comes from the program's own
// comparison. A hidden check tells only whether it passed.
export interface CheckOutcome {
  passed: boolean;
  hidden: boolean;
  answers: string[];
  failure: "none" | "output" | "drawing" | "diagnostic" | "unanswered" | "budget" | "error" | "cancelled";
  output: OutputDifference | null; // compared, and differs
  drawing: DrawingDifference | null; // compared, and differs
  diagnostic: Diagnostic | null; // the run ended with it
  wanted_diagnostic: string | null; // the run had to end with this code
  unanswered: string | null; // the prompt of a question the check has no answer for
}

// The first line that differs; a line that is not there is null. Ranges in UTF-16 code units.
export interface OutputDifference {
  line: number;
  expected: string | null;
  got: string | null;
  expected_range: [number, number];
  got_range: [number, number];
}

export interface DrawingDifference {
  wanted: Segment[];
  drawn: Segment[];
  missing: Segment[];
  extra: Segment[];
  reversed: Segment[]; // drawn from the wanted end to the wanted start
  wrong_colour: { wanted: Segment; drawn: Segment }[];
  moved_x: number; // for a shape: how far the child's drawing was moved onto the wanted one
  moved_y: number;
}

export interface TaskVerdict {
  passed: boolean;
  cancelled: boolean;
  checks: CheckOutcome[];
}
