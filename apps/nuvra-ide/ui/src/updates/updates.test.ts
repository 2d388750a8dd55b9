import { describe, expect, it, vi } from "vitest";
import { finishUpdate, formatSize, Updates, type UpdateProgress, type UpdateState } from "./updates";

const INFO = { version: "0.4.1", notes: "", bytes: 300, full_bytes: 9000, delta: true };

// A host whose commands the test settles by hand.
function fakeHost(prepare = true) {
  const pending = new Map<string, { resolve(value: unknown): void; reject(error: unknown): void }>();
  const calls: string[] = [];
  let progress: ((p: UpdateProgress) => void) | null = null;
  const host = {
    invoke<T>(command: string): Promise<T> {
      calls.push(command);
      return new Promise<T>((resolve, reject) => pending.set(command, { resolve: resolve as (v: unknown) => void, reject }));
    },
    listen<T>(_event: string, handler: (payload: T) => void) {
      progress = handler as unknown as (p: UpdateProgress) => void;
      return () => (progress = null);
    },
    prepareRestart: vi.fn(async () => prepare),
  };
  const states: UpdateState[] = [];
  const updates = new Updates(host);
  updates.subscribe(() => states.push(updates.get()));
  const settle = async (command: string, value: unknown, fail = false) => {
    const p = pending.get(command)!;
    if (fail) p.reject(value);
    else p.resolve(value);
    await new Promise((r) => setTimeout(r, 0));
  };
  return { updates, calls, states, settle, host, emit: (p: UpdateProgress) => progress?.(p), listening: () => progress !== null };
}

describe("the updates section's actions", () => {
  it("checks once however often it is pressed, then offers what it found", async () => {
    const { updates, calls, settle } = fakeHost();
    void updates.check();
    void updates.check();
    expect(calls).toEqual(["check_update"]);
    expect(updates.get().phase).toBe("checking");
    await settle("check_update", INFO);
    expect(updates.get()).toMatchObject({ phase: "available", info: INFO, busy: false });

    void updates.check();
    await settle("check_update", null);
    expect(updates.get()).toMatchObject({ phase: "current", info: null });
  });

  it("keeps each progress payload, starting again when the full program follows a delta", async () => {
    const { updates, settle, emit, listening } = fakeHost();
    void updates.download();
    expect(updates.get()).toMatchObject({ phase: "downloading", progress: null });
    emit({ downloaded: 0, total: 300, delta: true });
    emit({ downloaded: 300, total: 300, delta: true });
    emit({ downloaded: 0, total: 9000, delta: false });
    expect(updates.get().progress).toEqual({ downloaded: 0, total: 9000, delta: false });
    await settle("download_update", null);
    expect(updates.get().phase).toBe("ready");
    expect(listening()).toBe(false);
  });

  it("shows a failure's text and offers the check again", async () => {
    const { updates, settle, listening } = fakeHost();
    void updates.download();
    await settle("download_update", "Update checksum mismatch", true);
    expect(updates.get()).toMatchObject({ phase: "error", detail: "Update checksum mismatch", busy: false });
    expect(listening()).toBe(false);
    void updates.check();
    expect(updates.get().detail).toBe("");
  });

  it("installs only when the tabs are settled", async () => {
    const refused = fakeHost(false);
    await refused.updates.install();
    expect(refused.calls).toEqual([]);
    expect(refused.updates.get().phase).toBe("idle");

    const { updates, calls } = fakeHost(true);
    void updates.install();
    await new Promise((r) => setTimeout(r, 0));
    expect(calls).toEqual(["install_update"]);
    expect(updates.get().phase).toBe("installing");
  });
});

describe("sizes", () => {
  it.each([
    [0, "0 KB"],
    [1, "1 KB"],
    [1024, "1 KB"],
    [1025, "2 KB"],
    [1048575, "1024 KB"],
    [1048576, "1.0 MB"],
    [19_188_000, "18.3 MB"],
  ])("%i bytes read %s", (bytes, text) => expect(formatSize(bytes)).toBe(text));
});

describe("the start-up confirmation", () => {
  it("is called inside the host only, and a rejection is notified", async () => {
    const notify = vi.fn();
    const invoke = vi.fn(() => Promise.reject("Täze wersiýa açylmady. Öňki wersiýa dikeldildi."));
    finishUpdate(false, invoke, notify);
    expect(invoke).not.toHaveBeenCalled();
    finishUpdate(true, invoke, notify);
    await new Promise((r) => setTimeout(r, 0));
    expect(invoke).toHaveBeenCalledWith("finish_update");
    expect(notify).toHaveBeenCalledWith("Täze wersiýa açylmady. Öňki wersiýa dikeldildi.");

    const quiet = vi.fn();
    finishUpdate(true, () => Promise.resolve(null), quiet);
    await new Promise((r) => setTimeout(r, 0));
    expect(quiet).not.toHaveBeenCalled();
  });
});

describe("where updates come from", () => {
  it("is the system's packages when the program says so, and the program itself otherwise", async () => {
    for (const [answer, bySystem] of [[{ bySystem: true }, true], [{ bySystem: false }, false], [null, false]] as const) {
      const updates = new Updates({
        invoke: async <T,>() => {
          if (!answer) throw new Error("no such command");
          return answer as T;
        },
        listen: () => () => {},
        prepareRestart: async () => true,
      });
      await updates.start();
      expect(updates.get().bySystem).toBe(bySystem);
    }
  });
});
