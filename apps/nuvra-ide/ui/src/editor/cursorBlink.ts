// The editor's smooth cursor blink, drawn in a few steps instead of every frame. The editor fades
// its cursor with an animation that has the web view redraw it at the display's rate for ten
// seconds after every move, a tenth of a core on a laptop without a graphics card; the same fade
// in steps of 50 ms redraws it six times a second. The editor still decides when the cursor
// blinks (its `cursor-smooth` class); only how the fade is drawn changes.

// The editor's own timing: each half period holds, fades with ease-in-out, holds again, and the
// next one goes back; twenty half periods, then the cursor stays.
export const HALF_PERIOD_MS = 500;
export const BLINKS = 20;
const FADE_FROM = 0.2; // of a half period
const FADE_TO = 0.6;
const STEP_MS = 50;

// ease-in-out, cubic-bezier(0.42, 0, 0.58, 1), at `x` (found by halving).
function easeInOut(x: number): number {
  const bezier = (t: number, a: number, b: number) => 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t;
  let [low, high] = [0, 1];
  for (let i = 0; i < 30; i++) {
    const t = (low + high) / 2;
    if (bezier(t, 0.42, 0.58) < x) low = t;
    else high = t;
  }
  return bezier((low + high) / 2, 0, 1);
}

// The editor's fade as it would draw it, `elapsed` ms after blinking began.
function fadeAt(elapsed: number): number {
  const half = Math.floor(elapsed / HALF_PERIOD_MS);
  const within = (elapsed % HALF_PERIOD_MS) / HALF_PERIOD_MS;
  const progress = half % 2 === 0 ? within : 1 - within;
  return 1 - easeInOut(Math.min(1, Math.max(0, (progress - FADE_FROM) / (FADE_TO - FADE_FROM))));
}

// The cursor's opacity `elapsed` ms after blinking began: the fade at the middle of its step, in
// tenths.
export function blinkOpacity(elapsed: number): number {
  if (elapsed >= BLINKS * HALF_PERIOD_MS) return 1;
  return Math.round(fadeAt(Math.floor(elapsed / STEP_MS) * STEP_MS + STEP_MS / 2) * 10) / 10;
}

// When the opacity next changes after `elapsed` ms; null once blinking is over.
export function nextChange(elapsed: number): number | null {
  const now = blinkOpacity(elapsed);
  for (let t = (Math.floor(elapsed / STEP_MS) + 1) * STEP_MS; t <= BLINKS * HALF_PERIOD_MS; t += STEP_MS) {
    if (blinkOpacity(t) !== now) return t;
  }
  return null;
}

// Follows the cursor layers inside `root` for as long as it lives (the editor makes a new one with
// every model it shows); answers how to stop.
export function blinkCursorsSparingly(root: HTMLElement): () => void {
  let timer = 0;
  let layer: HTMLElement | null = null;
  let since = 0;
  const step = () => {
    if (!layer) return;
    const elapsed = performance.now() - since;
    layer.style.opacity = String(blinkOpacity(elapsed));
    const next = nextChange(elapsed);
    timer = next === null ? 0 : window.setTimeout(step, next - elapsed);
  };
  const follow = () => {
    const blinking = root.querySelector<HTMLElement>(".cursors-layer.cursor-smooth");
    if (blinking === layer) return;
    window.clearTimeout(timer);
    layer?.style.removeProperty("opacity");
    layer = blinking;
    since = performance.now();
    step();
  };
  const observer = new MutationObserver(follow);
  observer.observe(root, { subtree: true, attributes: true, attributeFilter: ["class"], childList: true });
  follow();
  return () => {
    observer.disconnect();
    window.clearTimeout(timer);
    layer?.style.removeProperty("opacity");
  };
}
