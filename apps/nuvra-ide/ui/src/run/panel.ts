// The output panel's height: dragged, stepped with the arrow keys, or expanded.
import type { RunResult } from "../host/types";
import { Store } from "../state/store";
import { viewAfterRun, type PanelView } from "./run";

export const INITIAL_PANEL_HEIGHT = 270;
export const MIN_PANEL_HEIGHT = 140;
export const KEY_STEP = 30;

// The height the page lays itself out in: a window at most 500 px high (as a page zoomed far sees
// it) scrolls the page, which keeps 710 px (styles/app.css).
export const layoutHeight = (windowHeight: number): number => (windowHeight <= 500 ? Math.max(windowHeight, 710) : windowHeight);

// At most the window height minus 300, then at least 140 (which wins in a tiny window).
export const clampPanelHeight = (height: number, windowHeight: number): number =>
  Math.max(MIN_PANEL_HEIGHT, Math.min(height, windowHeight - 300));

export const draggedHeight = (startHeight: number, startY: number, y: number, windowHeight: number): number =>
  clampPanelHeight(startHeight + (startY - y), windowHeight);

export function steppedHeight(height: number, key: string, windowHeight: number): number | null {
  if (key === "ArrowUp") return clampPanelHeight(height + KEY_STEP, windowHeight);
  if (key === "ArrowDown") return Math.max(height - KEY_STEP, MIN_PANEL_HEIGHT);
  return null;
}

export const expandedHeight = (height: number, windowHeight: number): number =>
  height > 300 ? 220 : Math.max(320, windowHeight - 350);

// The panel below the editor: which view it shows and how tall it is. The height asked for is
// kept; what is shown is clamped to the window as it is now.
export interface PanelState {
  view: PanelView;
  height: number;
  windowHeight: number;
}

export class Panel extends Store<PanelState> {
  constructor(windowHeight: number) {
    super({ view: "output", height: INITIAL_PANEL_HEIGHT, windowHeight });
  }

  shownHeight(): number {
    const { height, windowHeight } = this.get();
    return clampPanelHeight(height, windowHeight);
  }

  show(view: PanelView): void {
    this.update((s) => (s.view === view ? s : { ...s, view }));
  }

  // Problems or a drawing come into view after a run.
  finished(result: RunResult): void {
    this.show(viewAfterRun(result, this.get().view));
  }

  resize(height: number): void {
    this.update((s) => (s.height === height ? s : { ...s, height }));
  }

  expand(): void {
    this.resize(expandedHeight(this.shownHeight(), this.get().windowHeight));
  }

  windowResized(windowHeight: number): void {
    this.update((s) => (s.windowHeight === windowHeight ? s : { ...s, windowHeight }));
  }
}
