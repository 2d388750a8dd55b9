// Saving a tab and deciding whether a modified tab may go: the host's answers and the person's
// choice, without a window.
import type { HostDocument } from "../host/types";
import { isModified, type Tab } from "./tabs";

type Invoke = <T>(command: string, args?: object) => Promise<T>;

// What the tab becomes after a save; null when the person cancelled the dialog. Failures throw
// the host's text.
export async function saveTab(invoke: Invoke, tab: Tab, asNew: boolean): Promise<Partial<Tab> | null> {
  const sent = tab.content;
  if (!tab.fileId || asNew) {
    const document = await invoke<HostDocument | null>("save_as", { name: tab.name, content: sent, currentId: tab.fileId ?? null });
    if (!document) return null;
    // Saved under another document: the old one is closed in the store.
    if (tab.fileId && document.id !== tab.fileId) await invoke("close_file", { id: tab.fileId });
    return { name: document.name, path: document.path, fileId: document.id, saved: sent };
  }
  await invoke("save_file", { id: tab.fileId, content: sent });
  return { saved: sent };
}

export type UnsavedAnswer = "cancel" | "discard" | "save";

export interface Resolution {
  questionPending(): boolean;
  ask(name: string): Promise<UnsavedAnswer>;
  save(key: string): Promise<boolean>;
  contentNow(key: string): string | undefined;
}

// True when the tab may go: unmodified, discarded, or saved with nothing typed meanwhile.
export async function resolveUnsaved(tab: Tab, r: Resolution): Promise<boolean> {
  if (!isModified(tab)) return true;
  if (r.questionPending()) return false;
  const answer = await r.ask(tab.name);
  if (answer === "cancel") return false;
  if (answer === "discard") return true;
  const saved = await r.save(tab.key);
  return saved && r.contentNow(tab.key) === tab.content;
}
