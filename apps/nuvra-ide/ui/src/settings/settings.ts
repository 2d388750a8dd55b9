// The child's settings, kept in the web view's local storage as one JSON object. Whatever is
// stored, loading gives a valid record: each field has its own rule.
import type { Language } from "../i18n/texts";
import { Store } from "../state/store";
import { FULL_SPEED } from "../run/trace";

export type Theme = "dark" | "light";

export interface Settings {
  theme: Theme;
  fontSize: number;
  tabSize: 2 | 4 | 8;
  wordWrap: boolean;
  lineNumbers: boolean;
  autoIndent: boolean;
  language: Language;
  defaultFolder: string;
  runSpeed: number; // a step of the speed slider, 0 (slowest) to FULL_SPEED
  childName: string; // the name work is handed in under
}

export const SETTINGS_KEY = "nuvra.settings";
export const MIN_FONT_SIZE = 12;
export const MAX_FONT_SIZE = 28;
export const MAX_CHILD_NAME = 80;

export const DEFAULT_SETTINGS: Settings = {
  theme: "dark",
  fontSize: 16,
  tabSize: 4,
  wordWrap: false,
  lineNumbers: true,
  autoIndent: true,
  language: "tk",
  defaultFolder: "",
  runSpeed: FULL_SPEED,
  childName: "",
};

function fontSizeFrom(stored: unknown): number {
  const size = Number(stored);
  if (!size) return DEFAULT_SETTINGS.fontSize; // 0 and NaN alike
  return Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, size));
}

const runSpeedFrom = (stored: unknown): number =>
  typeof stored === "number" && Number.isInteger(stored) && stored >= 0 && stored <= FULL_SPEED ? stored : FULL_SPEED;

// `text` is what local storage holds under the key (null when nothing is stored).
export function loadSettings(text: string | null): Settings {
  let stored: Record<string, unknown>;
  try {
    const parsed: unknown = JSON.parse(text ?? "{}");
    stored = parsed !== null && typeof parsed === "object" ? (parsed as Record<string, unknown>) : {};
  } catch {
    return { ...DEFAULT_SETTINGS };
  }
  return {
    theme: stored.theme === "light" ? "light" : "dark",
    fontSize: fontSizeFrom(stored.fontSize),
    tabSize: stored.tabSize === 2 || stored.tabSize === 4 || stored.tabSize === 8 ? stored.tabSize : 4,
    wordWrap: stored.wordWrap === true,
    lineNumbers: stored.lineNumbers !== false,
    autoIndent: stored.autoIndent !== false,
    language: stored.language === "en" ? "en" : "tk",
    defaultFolder: typeof stored.defaultFolder === "string" ? stored.defaultFolder : "",
    runSpeed: runSpeedFrom(stored.runSpeed),
    childName: typeof stored.childName === "string" ? stored.childName.slice(0, MAX_CHILD_NAME) : "",
  };
}

export function readStoredSettings(): Settings {
  try {
    return loadSettings(window.localStorage.getItem(SETTINGS_KEY));
  } catch {
    return { ...DEFAULT_SETTINGS }; // storage refused
  }
}

// Writes the whole record and shows it on the document root.
export function applySettings(settings: Settings): void {
  try {
    window.localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings));
  } catch {
    // A full or refused storage keeps the settings for this session only.
  }
  document.documentElement.dataset.theme = settings.theme;
  document.documentElement.lang = settings.language;
}

// The settings for the page's life: each change is stored and shown at once.
export class SettingsStore extends Store<Settings> {
  constructor(initial: Settings = readStoredSettings()) {
    super(initial);
  }

  change(change: Partial<Settings>): void {
    this.update((s) => ({ ...s, ...change }));
    applySettings(this.get());
  }
}
