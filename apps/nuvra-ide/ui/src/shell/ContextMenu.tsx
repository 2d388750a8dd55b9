import { useEffect, useRef, type KeyboardEvent } from "react";
import { menuPosition } from "./shortcuts";

export interface MenuItem {
  label: string;
  action(): void;
}

interface Props {
  x: number;
  y: number;
  items: MenuItem[];
  onClose(): void;
  onFocusLost(): void; // the element that had the keyboard before is gone
}

// A menu takes the keyboard when it opens: the arrow keys move between its items, Enter chooses,
// Escape (the page's key) closes it. Closed without a choice that moved the keyboard elsewhere,
// it gives the keyboard back.
export function ContextMenu({ x, y, items, onClose, onFocusLost }: Props) {
  const { left, top } = menuPosition(x, y, window.innerWidth, window.innerHeight);
  const menu = useRef<HTMLDivElement>(null);
  const lost = useRef(onFocusLost);
  lost.current = onFocusLost;

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const box = menu.current;
    box?.querySelector("button")?.focus();
    return () => {
      // The menu may still be on the page as it closes, its item holding the keyboard.
      const active = document.activeElement;
      if (active && active !== document.body && !box?.contains(active)) return; // a choice moved it
      if (before?.isConnected && before !== document.body) before.focus();
      else lost.current();
    };
  }, []);

  const move = (e: KeyboardEvent) => {
    const buttons = [...(menu.current?.querySelectorAll("button") ?? [])];
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const next = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: buttons.length - 1 }[e.key];
    if (next === undefined) return;
    e.preventDefault();
    buttons[(next + buttons.length) % buttons.length]?.focus();
  };

  return (
    <div className="context-menu" role="menu" style={{ left, top }} ref={menu} onKeyDown={move}>
      {items.map((item) => (
        <button
          key={item.label}
          role="menuitem"
          tabIndex={-1}
          onClick={() => {
            onClose();
            item.action();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}
