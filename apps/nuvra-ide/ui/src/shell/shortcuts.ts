// The page's keys, read from a key-down event: one table for the window and the editor.
export type ShortcutAction = "save" | "saveAs" | "open" | "new" | "run" | "stop" | "escape";

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
}

export function shortcutOf(e: KeyLike): ShortcutAction | null {
  if (e.key === "F5") return e.shiftKey ? "stop" : "run";
  if (e.key === "Escape") return "escape";
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  switch (e.key.toLowerCase()) {
    case "s":
      return e.shiftKey ? "saveAs" : "save";
    case "o":
      return "open";
    case "n":
      return "new";
    default:
      return null;
  }
}

// A context menu stays inside the window: never nearer than 240 px to the right edge or 150 px
// to the bottom.
export const menuPosition = (x: number, y: number, width: number, height: number) => ({
  left: Math.min(x, width - 240),
  top: Math.min(y, height - 150),
});
