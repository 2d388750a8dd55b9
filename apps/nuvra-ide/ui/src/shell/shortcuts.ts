// The page's keys, read from a key-down event: one table for the window and the editor.
export type ShortcutAction =
  | "save"
  | "saveAs"
  | "open"
  | "new"
  | "run"
  | "stop"
  | "step"
  | "stepBack"
  | "escape"
  | "nextRegion"
  | "previousRegion"
  | "backToRan"
  | "print"
  | "selectAll"
  | "zoomIn"
  | "zoomOut"
  | "zoomReset"
  | "check";

export interface KeyLike {
  key: string;
  code?: string; // the key's place on the keyboard, whatever the layout prints on it
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
}

export function shortcutOf(e: KeyLike): ShortcutAction | null {
  if (e.key === "F5") return e.shiftKey ? "stop" : "run";
  if (e.key === "F10" && !e.ctrlKey && !e.metaKey && !e.altKey) return e.shiftKey ? "stepBack" : "step";
  if (e.key === "Escape") return "escape";
  if (e.key === "F8" && !e.shiftKey && !e.ctrlKey && !e.metaKey && !e.altKey) return "check";
  if (e.key === "F6" && !e.ctrlKey && !e.metaKey && !e.altKey) return e.shiftKey ? "previousRegion" : "nextRegion";
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const zoom = zoomOf(e);
  if (zoom) return zoom;
  switch (latinLetter(e)) {
    case "s":
      return e.shiftKey ? "saveAs" : "save";
    case "o":
      return "open";
    case "n":
      return "new";
    case "h":
      return e.shiftKey ? "backToRan" : null;
    case "p":
      return e.shiftKey ? null : "print";
    case "a":
      return "selectAll";
    default:
      return null;
  }
}

// Ctrl with =, + or − zooms the page, and with 0 sets it back, on the main keys or the keypad's.
function zoomOf(e: KeyLike): ShortcutAction | null {
  if (e.key === "=" || e.key === "+" || e.code === "NumpadAdd" || e.code === "Equal") return "zoomIn";
  if (e.key === "-" || e.key === "−" || e.code === "NumpadSubtract" || e.code === "Minus") return "zoomOut";
  if (e.key === "0" || e.code === "Numpad0" || e.code === "Digit0") return "zoomReset";
  return null;
}

// The letter a shortcut names: the key's own when it is a Latin letter, else the Latin letter at
// the key's place (Ctrl+Т on a Russian or Turkmen Cyrillic layout is Ctrl+N).
function latinLetter(e: KeyLike): string {
  if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase();
  return /^Key[A-Z]$/.test(e.code ?? "") ? e.code!.slice(3).toLowerCase() : "";
}

// A context menu stays inside the window: never nearer than 240 px to the right edge or 150 px
// to the bottom.
export const menuPosition = (x: number, y: number, width: number, height: number) => ({
  left: Math.min(x, width - 240),
  top: Math.min(y, height - 150),
});
