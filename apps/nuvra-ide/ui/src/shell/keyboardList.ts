// Every key of the page, as the settings dialog lists them: the keys, and what they do.
import type { Texts } from "../i18n/texts";

export const keyboardList = (t: Texts): readonly (readonly [keys: string, does: string])[] => [
  ["F5", `${t.run} · ${t.continueRun}`],
  ["Shift+F5", t.stop],
  ["F10", t.stepByStep],
  ["F9", t.stopPoint],
  ["F6 · Shift+F6", t.keysRegions],
  ["Escape, Tab", t.keysLeaveEditor],
  ["Ctrl+N", t.new],
  ["Ctrl+O", t.open],
  ["Ctrl+S", t.save],
  ["Ctrl+Shift+S", t.saveAs],
  ["Ctrl+P", t.print],
  ["Ctrl+Shift+H", t.backToRan],
  ["Ctrl+= · Ctrl+− · Ctrl+0", t.keysZoom],
  ["← → ↑ ↓ · Home · End", t.keysLists],
  ["Delete · Ctrl+W", t.keysCloseTab],
  ["Escape", t.keysEscape],
];
