// Which diagnostics the active tab shows, and how each becomes an editor marker.
import type { Diagnostic, RunResult } from "../host/types";
import type { Tab } from "../files/tabs";

export interface LastRun {
  result: RunResult;
  tabKey: string;
  source: string;
}

// The run's diagnostics while the tab holds exactly the source that ran; else the background
// check's for that tab; else none.
export function currentDiagnostics(
  tab: Tab | undefined,
  lastRun: LastRun | null,
  checks: ReadonlyMap<string, Diagnostic[]>,
): Diagnostic[] {
  if (!tab) return [];
  if (lastRun && lastRun.tabKey === tab.key && lastRun.source === tab.content) return lastRun.result.diagnostics;
  return checks.get(tab.key) ?? [];
}

export interface MarkerRange {
  startLineNumber: number;
  startColumn: number;
  endLineNumber: number;
  endColumn: number;
}

// One character, kept inside the text: the end column is at most the last column of the line
// (of the last line, for a diagnostic beyond the end).
export function markerRange(diagnostic: Diagnostic, lineCount: number, lastColumnOf: (line: number) => number): MarkerRange {
  const line = Math.min(diagnostic.line, Math.max(1, lineCount));
  return {
    startLineNumber: diagnostic.line,
    startColumn: diagnostic.column,
    endLineNumber: diagnostic.line,
    endColumn: Math.min(diagnostic.column + 1, lastColumnOf(line)),
  };
}

// Turkmen message, Turkmen suggestion, English message.
export const markerMessage = (d: Diagnostic): string => `${d.message}\n${d.suggestion}\n${d.original_message}`;

// "taze.zh:3:5 · E102"
export const diagnosticLocation = (tabName: string, d: Diagnostic): string => `${tabName}:${d.line}:${d.column} · ${d.code}`;
