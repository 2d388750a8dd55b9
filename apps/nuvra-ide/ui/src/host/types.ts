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
