// The arrow keys within a group of tabs or choices: the item they move to, going round at either
// end, or null for any other key.
export function listKey<T>(e: { key: string; altKey?: boolean; ctrlKey?: boolean; metaKey?: boolean }, items: readonly T[], current: T): T | null {
  if (items.length === 0 || e.altKey || e.ctrlKey || e.metaKey) return null;
  const at = Math.max(0, items.indexOf(current));
  switch (e.key) {
    case "ArrowLeft":
    case "ArrowUp":
      return items[(at - 1 + items.length) % items.length]!;
    case "ArrowRight":
    case "ArrowDown":
      return items[(at + 1) % items.length]!;
    case "Home":
      return items[0]!;
    case "End":
      return items[items.length - 1]!;
    default:
      return null;
  }
}

// Where Ctrl+A may select: text the child can edit or the editor's own text.
export const selectsText = (target: EventTarget | null): boolean =>
  target instanceof Element && target.closest("input, textarea, [contenteditable=true], .cm-editor") !== null;
