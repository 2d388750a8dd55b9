// The output panel's height: dragged, stepped with the arrow keys, or expanded.
export const INITIAL_PANEL_HEIGHT = 270;
export const MIN_PANEL_HEIGHT = 140;
export const KEY_STEP = 30;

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
