// The child's settings, kept in the web view's local storage as one JSON object. Whatever is
// stored, loading gives a valid record: each field has its own rule.
import type { Language } from "../i18n/texts";
import { Store } from "../state/store";
import { FULL_SPEED } from "../run/trace";

export type Theme = "dark" | "light" | "contrast"; // the high-contrast theme beside the two fixed ones

// The drawing's background: the theme's own, or white or black for colours the theme hides.
export type Canvas = "theme" | "white" | "black";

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
  zoom: number; // the whole page's scale, one of ZOOM_STEPS
  canvas: Canvas; // what the drawing is shown on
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
  zoom: 1,
  canvas: "theme",
  childName: "",
};

// The page's scales, from half its size to three times, as Ctrl+= and Ctrl+− step through them.
export const ZOOM_STEPS = [0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3] as const;

// The next scale up (+1) or down (-1) from `zoom`, staying at either end.
export function steppedZoom(zoom: number, direction: 1 | -1): number {
  const at = ZOOM_STEPS.findIndex((step) => step >= zoom);
  const index = at < 0 ? ZOOM_STEPS.length - 1 : ZOOM_STEPS[at] === zoom ? at + direction : direction > 0 ? at : at - 1;
  return ZOOM_STEPS[Math.min(ZOOM_STEPS.length - 1, Math.max(0, index))]!;
}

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
    theme: stored.theme === "light" || stored.theme === "contrast" ? stored.theme : "dark",
    fontSize: fontSizeFrom(stored.fontSize),
    tabSize: stored.tabSize === 2 || stored.tabSize === 4 || stored.tabSize === 8 ? stored.tabSize : 4,
    wordWrap: stored.wordWrap === true,
    lineNumbers: stored.lineNumbers !== false,
    autoIndent: stored.autoIndent !== false,
    language: stored.language === "en" ? "en" : "tk",
    defaultFolder: typeof stored.defaultFolder === "string" ? stored.defaultFolder : "",
    runSpeed: runSpeedFrom(stored.runSpeed),
    zoom: ZOOM_STEPS.find((step) => step === stored.zoom) ?? 1,
    canvas: stored.canvas === "white" || stored.canvas === "black" ? stored.canvas : "theme",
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
  document.documentElement.dataset.canvas = settings.canvas;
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
