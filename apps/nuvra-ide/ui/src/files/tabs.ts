// Tabs are the page's own record of open programs; these functions make and change the list
// without touching anything else, so every rule can be tested on plain data.
import type { Example } from "../examples/examples";
import type { HostDocument } from "../host/types";

export interface Tab {
  key: string;
  name: string;
  content: string;
  saved: string;
  fileId?: string;
  path?: string;
  task?: { lessonId: string; taskId: string }; // opened with a lesson task's Start
  readOnly?: boolean; // a child's handed-in work, shown to the teacher
}

export const BLANK_NAME = "taze.zh";
export const BLANK_CONTENT = "# Täze programma\n\n";

export const newKey = (): string => crypto.randomUUID();

export const blankTab = (): Tab => ({ key: newKey(), name: BLANK_NAME, content: BLANK_CONTENT, saved: "" });

export const exampleTab = (example: Example): Tab => ({
  key: newKey(),
  name: `${example.id}.zh`,
  content: example.code,
  saved: "",
});

export const documentTab = (document: HostDocument): Tab => ({
  key: newKey(),
  name: document.name,
  content: document.content,
  saved: document.content,
  fileId: document.id,
  path: document.path,
});

export const isModified = (tab: Tab): boolean => tab.content !== tab.saved;

export function activeTab(tabs: readonly Tab[], activeKey: string | null): Tab | undefined {
  return tabs.find((t) => t.key === activeKey) ?? tabs[0];
}

// Opening a document: the tab already showing its path, else a new one at the end.
export function openDocument(tabs: readonly Tab[], document: HostDocument): { tabs: Tab[]; active: string; added: boolean } {
  const open = tabs.find((t) => t.path === document.path);
  if (open) return { tabs: [...tabs], active: open.key, added: false };
  const tab = documentTab(document);
  return { tabs: [...tabs, tab], active: tab.key, added: true };
}

// The documents named when the program started: they replace the untouched start tab, and are
// appended after edited work otherwise; a path already open is not added twice.
export function mergeStartup(
  tabs: readonly Tab[],
  documents: readonly HostDocument[],
  startCode: string,
): { tabs: Tab[]; active: string | null } | null {
  if (documents.length === 0) return null;
  const untouchedStart = tabs.length === 1 && tabs[0].content === startCode;
  let list: Tab[] = untouchedStart ? [] : [...tabs];
  let first: string | null = null;
  for (const document of documents) {
    const opened = openDocument(list, document);
    list = opened.tabs;
    first ??= opened.active;
  }
  return { tabs: list, active: first };
}

// After `closed` left the strip: the first remaining tab becomes active when the closed one was.
export function activeAfterClose(remaining: readonly Tab[], closedKey: string, activeKey: string | null): string | null {
  if (closedKey !== activeKey) return activeKey;
  return remaining[0]?.key ?? null;
}

// An example's own untouched tab is reused instead of adding another.
export function reusableExampleTab(tabs: readonly Tab[], example: Example): Tab | undefined {
  return tabs.find((t) => t.name === `${example.id}.zh` && t.path === undefined && t.content === example.code);
}

// Marks the explorer entry of the active tab: its path ends with the relative path, at a
// separator (so "b.zh" does not mark "ab.zh").
export function isOpenAt(path: string | undefined, relative: string): boolean {
  if (!path) return false;
  const normalise = (p: string) => p.replaceAll("\\", "/");
  const full = normalise(path);
  const tail = normalise(relative);
  return full === tail || full.endsWith(`/${tail}`);
}

// "a\b.zh" reads "a / b.zh" in the explorer.
export const shownRelative = (relative: string): string => relative.replace(/[\\/]/g, " / ");

// The last part of a path, split at either separator.
export const baseName = (path: string): string => path.split(/[\\/]/).pop() ?? path;
