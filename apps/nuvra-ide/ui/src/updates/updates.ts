// The updates section's state and its three actions over the host's update commands. The state
// lives for the page's life, so it survives closing and opening the settings dialog.
import { messageOf } from "../host/host";
import { Store } from "../state/store";

export type UpdatePhase = "idle" | "checking" | "current" | "available" | "downloading" | "ready" | "installing" | "error";

export interface UpdateInfo {
  version: string;
  notes: string;
  bytes: number;
  full_bytes: number;
  delta: boolean;
}

export interface UpdateProgress {
  downloaded: number;
  total: number;
  delta: boolean;
}

export interface UpdateState {
  phase: UpdatePhase;
  info: UpdateInfo | null;
  progress: UpdateProgress | null;
  detail: string;
  busy: boolean;
  bySystem: boolean; // updates come with the system's packages: nothing to check or install here
}

export const INITIAL_UPDATE_STATE: UpdateState = { phase: "idle", info: null, progress: null, detail: "", busy: false, bySystem: false };

export interface UpdateHost {
  invoke<T>(command: string): Promise<T>;
  listen<T>(event: string, handler: (payload: T) => void): () => void;
  // Settles unsaved tabs and stops a run; true when the program may restart.
  prepareRestart(): Promise<boolean>;
}

export class Updates extends Store<UpdateState> {
  constructor(private readonly host: UpdateHost) {
    super(INITIAL_UPDATE_STATE);
  }

  // Asks the program where its updates come from; without an answer it offers them itself.
  async start(): Promise<void> {
    try {
      const { bySystem } = await this.host.invoke<{ bySystem: boolean }>("update_source");
      this.set({ bySystem });
    } catch {
      // the section stays as it is
    }
  }

  check(): Promise<void> {
    return this.act("checking", async () => {
      const info = await this.host.invoke<UpdateInfo | null>("check_update");
      this.set({ info, phase: info ? "available" : "current" });
    });
  }

  download(): Promise<void> {
    return this.act("downloading", async () => {
      this.set({ progress: null });
      const stop = this.host.listen<UpdateProgress>("nuvra-update-progress", (progress) => this.set({ progress }));
      try {
        await this.host.invoke("download_update");
        this.set({ phase: "ready" });
      } finally {
        stop();
      }
    });
  }

  install(): Promise<void> {
    return this.act(null, async () => {
      if (!(await this.host.prepareRestart())) return;
      this.set({ phase: "installing" });
      // On success the program ends here and the installer takes over.
      await this.host.invoke("install_update");
    });
  }

  // One action at a time; a failure keeps its text as the detail.
  private async act(phase: UpdatePhase | null, action: () => Promise<void>): Promise<void> {
    if (this.get().busy) return;
    this.set({ busy: true, detail: "", ...(phase ? { phase } : {}) });
    try {
      await action();
    } catch (error) {
      this.set({ phase: "error", detail: messageOf(error) });
    } finally {
      this.set({ busy: false });
    }
  }

  private set(change: Partial<UpdateState>) {
    this.update((s) => ({ ...s, ...change }));
  }
}

// Below 1 MiB: KiB rounded up, " KB"; otherwise MiB with one decimal, " MB".
export function formatSize(bytes: number): string {
  if (bytes < 1048576) return `${Math.ceil(bytes / 1024)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

// The start-up confirmation: a fresh installation is confirmed; after a rollback the host's
// text says so. Outside the host nothing is called.
export function finishUpdate(inHost: boolean, invoke: (command: string) => Promise<unknown>, notify: (text: string) => void) {
  if (!inHost) return;
  invoke("finish_update").catch((error: unknown) => notify(messageOf(error)));
}
