import { menuPosition } from "./shortcuts";

export interface MenuItem {
  label: string;
  action(): void;
}

export function ContextMenu({ x, y, items }: { x: number; y: number; items: MenuItem[] }) {
  const { left, top } = menuPosition(x, y, window.innerWidth, window.innerHeight);
  return (
    <div className="context-menu" role="menu" style={{ left, top }}>
      {items.map((item) => (
        <button key={item.label} role="menuitem" onClick={item.action}>
          {item.label}
        </button>
      ))}
    </div>
  );
}
