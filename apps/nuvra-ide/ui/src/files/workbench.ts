// The open programs: the tabs, the active one, and whether the editor or the examples are shown.
// Every host answer changes the list as it is when the answer arrives, so two answers handled
// before the page draws again both count.
import type { HostDocument } from "../host/types";
import { Store } from "../state/store";
import { activeAfterClose, activeTab, mergeStartup, openDocument, type Tab } from "./tabs";

export type MainView = "editor" | "examples";

export interface WorkbenchState {
  tabs: readonly Tab[];
  activeKey: string | null;
  mainView: MainView;
}

export class Workbench extends Store<WorkbenchState> {
  constructor(first: Tab) {
    super({ tabs: [first], activeKey: null, mainView: "editor" });
  }

  tab(key: string): Tab | undefined {
    return this.get().tabs.find((t) => t.key === key);
  }

  // The tab the editor shows: the active one, else the first.
  active(): Tab | undefined {
    const { tabs, activeKey } = this.get();
    return activeTab(tabs, activeKey);
  }

  show(key: string): void {
    this.update((s) => ({ ...s, activeKey: key, mainView: "editor" }));
  }

  showView(mainView: MainView): void {
    this.update((s) => (s.mainView === mainView ? s : { ...s, mainView }));
  }

  add(tab: Tab): void {
    this.update((s) => ({ ...s, tabs: [...s.tabs, tab], activeKey: tab.key, mainView: "editor" }));
  }

  // The tab showing the document's path, else a new one; either becomes active.
  open(document: HostDocument): void {
    this.update((s) => {
      const opened = openDocument(s.tabs, document);
      return { ...s, tabs: opened.tabs, activeKey: opened.active, mainView: "editor" };
    });
  }

  change(key: string, change: Partial<Tab>): void {
    this.update((s) =>
      s.tabs.some((t) => t.key === key) ? { ...s, tabs: s.tabs.map((t) => (t.key === key ? { ...t, ...change } : t)) } : s,
    );
  }

  remove(key: string): void {
    this.update((s) => {
      if (!s.tabs.some((t) => t.key === key)) return s;
      const remaining = s.tabs.filter((t) => t.key !== key);
      return { ...s, tabs: remaining, activeKey: activeAfterClose(remaining, key, activeTab(s.tabs, s.activeKey)?.key ?? null) };
    });
  }

  // Closes a tab once `settle` lets it go (it may save the tab on the way). Answers the tab as it
  // was when it left, with the document a save gave it; null when it stays. `leaving` runs just
  // before it leaves the list.
  async close(key: string, settle: (key: string) => Promise<boolean>, leaving: (tab: Tab) => void): Promise<Tab | null> {
    if (!(await settle(key))) return null;
    const tab = this.tab(key);
    if (!tab) return null;
    leaving(tab);
    this.remove(key);
    return tab;
  }

  mergeStartup(documents: readonly HostDocument[], startCode: string): void {
    this.update((s) => {
      const merged = mergeStartup(s.tabs, documents, startCode);
      return merged ? { ...s, tabs: merged.tabs, activeKey: merged.active } : s;
    });
  }
}
