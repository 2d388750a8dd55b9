// The open programs and where they come from: the tabs, the active one, whether the editor or
// the examples are shown, the open folder, the recent list and the question about unsaved work.
// Every host answer changes the state as it is when the answer arrives, so two answers handled
// before the page draws again both count.
import type { Texts } from "../i18n/texts";
import type { HostDocument, KeptSession, Workspace, WorkspaceFile } from "../host/types";
import type { Example } from "../examples/examples";
import { messageOf } from "../host/host";
import { Store } from "../state/store";
import { restoreTabs, type Restored } from "./recovery";
import { resolveUnsaved, saveTab, type UnsavedAnswer } from "./saving";
import { tabsOfSession } from "./session";
import { activeAfterClose, activeTab, blankTab, exampleTab, mergeStartup, openDocument, reusableExampleTab, type Tab } from "./tabs";

export type MainView = "editor" | "examples" | "class" | "history";

export interface UnsavedQuestion {
  name: string;
  answer(answer: UnsavedAnswer): void;
}

export interface WorkbenchState {
  tabs: readonly Tab[];
  activeKey: string | null;
  mainView: MainView;
  workspace: Workspace | null;
  explorerVisible: boolean;
  recent: readonly string[];
  question: UnsavedQuestion | null;
  ready: boolean; // the start-up documents have arrived
}

// What the workbench needs from around it: the host's commands, a place to show a text, and the
// texts of the language now chosen.
export interface WorkbenchHost {
  invoke<T>(command: string, args?: object): Promise<T>;
  notify(text: string): void;
  texts(): Texts;
}

export class Workbench extends Store<WorkbenchState> {
  private saving = false;

  constructor(
    first: Tab,
    private readonly host: WorkbenchHost,
    ready = false,
  ) {
    super({
      tabs: [first],
      activeKey: null,
      mainView: "editor",
      workspace: null,
      explorerVisible: true,
      recent: [],
      question: null,
      ready,
    });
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

  // ---- the explorer

  showExplorer(explorerVisible: boolean): void {
    this.update((s) => (s.explorerVisible === explorerVisible ? s : { ...s, explorerVisible }));
  }

  // The files button: from the examples it brings the files back; otherwise it shows or hides them.
  toggleFiles(): void {
    this.update((s) => (s.mainView !== "editor" ? { ...s, mainView: "editor", explorerVisible: true } : { ...s, explorerVisible: !s.explorerVisible }));
  }

  // ---- with the host

  // The recent list, the start-up documents and the unsaved work kept from before; then the
  // editor may show. A page whose process was replaced takes instead the strip the program kept
  // for it, which it answers.
  async start(startCode: string): Promise<KeptSession | null> {
    void this.guarded(async () => this.setRecent(await this.host.invoke<string[]>("recent_files")));
    // Asked for together, taken in order: the kept work goes over the start-up documents. The
    // recovery file is this window's own modified tabs, already in a kept strip.
    const kept = this.host.invoke<KeptSession | null>("restore_session").catch(() => null);
    const startup = this.host.invoke<HostDocument[]>("startup_documents");
    const restored = kept.then((session) => (session ? null : this.host.invoke<Restored>("restore_recovery")));
    startup.catch(() => {}); // unused when a strip was kept
    restored.catch(() => {}); // told below, unless the start-up documents failed first
    try {
      const session = await kept;
      if (session) {
        this.resume(session);
        return session;
      }
      this.mergeStartup(await startup, startCode);
      const recovered = await restored;
      if (recovered) this.restore(recovered);
    } catch (error) {
      this.host.notify(messageOf(error));
    } finally {
      this.update((s) => (s.ready ? s : { ...s, ready: true }));
    }
    return null;
  }

  // The strip as the page before this one left it.
  resume(session: KeptSession): void {
    const { tabs, active } = tabsOfSession(session);
    this.update((s) => ({ ...s, tabs, activeKey: active, mainView: "editor" }));
  }

  // Unsaved work from before a crash comes back, and the child is told.
  restore({ tabs, setAside, unreadable }: Restored): void {
    const t = this.host.texts();
    if (setAside) this.host.notify(t.recoverySetAside.replace("{path}", setAside));
    if (unreadable) this.host.notify(t.recoveryUnreadable.replace("{path}", unreadable));
    if (tabs.length === 0) return;
    this.update((s) => {
      const restored = restoreTabs(s.tabs, tabs);
      return { ...s, tabs: restored.tabs, activeKey: restored.active, mainView: "editor" };
    });
    const count = t.restored.replace("{count}", String(tabs.length));
    this.host.notify(tabs.some((tab) => tab.changed) ? `${count} ${t.restoredAsNew}` : count);
  }

  async refreshRecent(): Promise<void> {
    try {
      this.setRecent(await this.host.invoke<string[]>("recent_files"));
    } catch {
      // the list shown stays
    }
  }

  // A document the host opened: its tab, and the recent list it joined.
  opened(document: HostDocument): void {
    this.open(document);
    void this.refreshRecent();
  }

  newFile(): void {
    this.add(blankTab());
  }

  openFile(): Promise<void> {
    return this.guarded(async () => {
      const document = await this.host.invoke<HostDocument | null>("open_file");
      if (document) this.opened(document);
    });
  }

  // Answers the folder's path when one was opened.
  async openFolder(initial: string): Promise<string | null> {
    const opened = await this.guarded(() => this.host.invoke<Workspace | null>("open_folder", { initial: initial || null }));
    if (!opened) return null;
    this.update((s) => ({ ...s, workspace: opened, explorerVisible: true }));
    return opened.path;
  }

  refreshFolder(): Promise<void> {
    return this.guarded(async () => {
      if (!this.get().workspace) return;
      const files = await this.host.invoke<WorkspaceFile[]>("refresh_folder");
      this.update((s) => (s.workspace ? { ...s, workspace: { ...s.workspace, files } } : s));
    });
  }

  openWorkspaceFile(relative: string): Promise<void> {
    return this.guarded(async () => this.opened(await this.host.invoke<HostDocument>("open_workspace_file", { relative })));
  }

  openRecent(index: number): Promise<void> {
    return this.guarded(async () => this.opened(await this.host.invoke<HostDocument>("open_recent", { index })));
  }

  openExample(example: Example): void {
    const reusable = reusableExampleTab(this.get().tabs, example);
    if (reusable) this.show(reusable.key);
    else this.add(exampleTab(example));
  }

  // Answers whether the tab now holds what was sent. One save at a time.
  async save(key: string, asNew: boolean): Promise<boolean> {
    const tab = this.tab(key);
    if (!tab || this.saving) return false;
    this.saving = true;
    try {
      const change = await saveTab(<T,>(command: string, args?: object) => this.host.invoke<T>(command, args), tab, asNew);
      if (!change) return false;
      this.change(key, change);
      this.host.notify(this.host.texts().saved);
      void this.refreshRecent();
      return true;
    } catch (error) {
      this.host.notify(messageOf(error));
      return false;
    } finally {
      this.saving = false;
    }
  }

  // True when the tab may go: unmodified, discarded, or saved with nothing typed meanwhile.
  settle(key: string): Promise<boolean> {
    const tab = this.tab(key);
    if (!tab) return Promise.resolve(true);
    return resolveUnsaved(tab, {
      questionPending: () => this.get().question !== null,
      ask: (name) => this.ask(name),
      save: (k) => this.save(k, false),
      contentNow: (k) => this.tab(k)?.content,
    });
  }

  // Closes a tab once it is settled, and the document it had (as a save may just have given it);
  // true when it went.
  async closeTab(key: string, leaving: (tab: Tab) => void): Promise<boolean> {
    const closed = await this.close(key, (k) => this.settle(k), leaving);
    if (closed?.fileId) void this.guarded(() => this.host.invoke("close_file", { id: closed.fileId }));
    return closed !== null;
  }

  // Settles every tab, for the window to close or the program to restart. With `unchanged`, a
  // tab opened or typed in meanwhile keeps the program open too.
  async settleAll(unchanged: boolean): Promise<boolean> {
    const snapshot = this.get().tabs.map((tab) => ({ key: tab.key, content: tab.content }));
    for (const { key } of snapshot) {
      if (!(await this.settle(key))) return false;
    }
    if (!unchanged) return true;
    const tabs = this.get().tabs;
    if (tabs.length !== snapshot.length || snapshot.some(({ key, content }) => this.tab(key)?.content !== content)) {
      this.host.notify(this.host.texts().unsaved);
      return false;
    }
    return true;
  }

  private ask(name: string): Promise<UnsavedAnswer> {
    return new Promise<UnsavedAnswer>((resolve) => {
      const question: UnsavedQuestion = {
        name,
        answer: (answer) => {
          this.update((s) => (s.question === question ? { ...s, question: null } : s));
          resolve(answer);
        },
      };
      this.update((s) => ({ ...s, question }));
    });
  }

  private setRecent(recent: readonly string[]): void {
    this.update((s) => ({ ...s, recent }));
  }

  // Runs a host action; a failure is shown and yields nothing.
  private async guarded<T>(action: () => Promise<T>): Promise<T | undefined> {
    try {
      return await action();
    } catch (error) {
      this.host.notify(messageOf(error));
      return undefined;
    }
  }
}
