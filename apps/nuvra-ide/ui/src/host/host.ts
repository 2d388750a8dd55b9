// The one way the page talks to the program around it. Inside the window the bridge script
// gives `window.nuvra`; in a plain browser every command fails with a hint for the developer.
interface Bridge {
  invoke(name: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: never) => void): () => void;
  destroyWindow(): Promise<unknown>;
  acknowledgeClose?(): Promise<unknown>;
  zoom?(level: number): Promise<unknown>;
}

declare global {
  interface Window {
    nuvra?: Bridge;
  }
}

const bridge: Bridge | undefined = typeof window === "undefined" ? undefined : window.nuvra;

export const inHost = bridge !== undefined;

export const DEVELOPMENT_HINT =
  "Bu buýruk diňe Nuvra IDE programmasynyň içinde işleýär. Programmany açyň: scripts/run";

// Rejections carry the host's plain text.
export function invoke<T>(command: string, args?: object): Promise<T> {
  if (!bridge) return Promise.reject(new Error(DEVELOPMENT_HINT));
  return bridge.invoke(command, args ?? {}) as Promise<T>;
}

export function listen<T>(event: string, handler: (payload: T) => void): () => void {
  if (!bridge) return () => {};
  return bridge.listen(event, handler as (payload: never) => void);
}

export function destroyWindow(): Promise<unknown> {
  return bridge ? bridge.destroyWindow() : Promise.resolve();
}

// Tells the window that the page took over a close request, so it does not close by itself.
export function acknowledgeClose(): void {
  void bridge?.acknowledgeClose?.();
}

// The whole page drawn at `level` by the window, so that its layout sees the window's size in the
// page's larger pixels. A plain browser has its own zoom.
export function zoomPage(level: number): void {
  void bridge?.zoom?.(level);
}

// The text a failure shows: an error's message, else the value's text form.
export function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
