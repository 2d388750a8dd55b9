import { FilePlus2, FolderOpen, Footprints, Gauge, Loader2, Moon, Play, Printer, Rabbit, Save, SaveAll, Send, Settings as SettingsIcon, Square, StepBack, Sun, Turtle } from "lucide-react";
import { memo, type ReactElement } from "react";
import logo from "../assets/logo.svg";
import { FULL_SPEED, statementsPerSecond } from "../run/trace";
import { activeTab } from "../files/tabs";
import { sameFields, useSelected } from "../state/store";
import type { Page } from "./page";
import { rendered } from "./renders";
import { useTexts } from "./useTexts";

// A toolbar button: its tooltip and accessible name are its text and keys; the text itself is
// hidden in narrow windows, unless `wide` keeps it.
function ToolButton(p: { label: string; text?: string; wide?: boolean; icon: ReactElement; disabled?: boolean; onClick(): void }) {
  return (
    <button className="tool" title={p.label} aria-label={p.label} disabled={p.disabled} onClick={p.onClick}>
      {p.icon}
      {p.text && <span className={p.wide ? "tool-text-kept" : "tool-text"}>{p.text}</span>}
    </button>
  );
}

export const TopBar = memo(function TopBar({ page, onSettings }: { page: Page; onSettings(): void }) {
  rendered("TopBar");
  const { workbench, runs, settings } = page;
  const t = useTexts(page);
  const { theme, speed } = useSelected([settings], () => ({ theme: settings.get().theme, speed: settings.get().runSpeed }), sameFields);
  const { hasTab, ready, running, watched, paused, back } = useSelected(
    [workbench, runs],
    () => {
      const { tabs, activeKey, ready } = workbench.get();
      const shown = activeTab(tabs, activeKey);
      const run = runs.get();
      // watched: the run under way is watched, in the tab shown; another tab's is not steered here
      const watched = run.watchedTab !== null && run.watchedTab === shown?.key;
      const paused = watched && run.running && run.trace?.paused === true;
      return { hasTab: shown !== undefined, ready, running: run.running, watched, paused, back: paused && run.trace!.step > 1 };
    },
    sameFields,
  );
  const runActive = () => void page.run();
  const p = {
    theme,
    hasTab,
    running,
    watched,
    paused,
    back,
    speed,
    ready,
    onBrand: () => workbench.showView("editor"),
    onNew: page.newFile,
    onOpen: page.openFile,
    onSave: page.saveActive,
    onRun: runActive,
    onStep: () => void page.step(),
    onStepBack: () => void page.stepBack(),
    onContinue: runActive,
    onSpeed: (speed: number) => page.setSpeed(speed),
    onStop: page.stop,
    onToggleTheme: () => settings.change({ theme: settings.get().theme === "light" ? "dark" : "light" }),
    onSettings,
  };
  const labelled = (text: string, keys: string) => `${text} · ${keys}`;
  return (
    <header className="top-bar">
      <button className="brand" title="Nuvra IDE" onClick={p.onBrand}>
        <img src={logo} alt="" width={30} height={30} draggable={false} />
        <span className="brand-name">Nuvra</span>
        <span className="brand-suffix">IDE</span>
      </button>
      <span className="divider" />
      <div className="file-actions">
        <ToolButton label={labelled(t.new, "Ctrl+N")} text={t.new} icon={<FilePlus2 size={16} />} onClick={p.onNew} />
        <ToolButton label={labelled(t.open, "Ctrl+O")} text={t.open} icon={<FolderOpen size={16} />} onClick={p.onOpen} />
        <ToolButton
          label={labelled(t.save, "Ctrl+S")}
          text={t.save}
          icon={<Save size={16} />}
          disabled={!p.hasTab}
          onClick={() => p.onSave(false)}
        />
        <ToolButton
          label={labelled(t.saveAs, "Ctrl+Shift+S")}
          icon={<SaveAll size={16} />}
          disabled={!p.hasTab}
          onClick={() => p.onSave(true)}
        />
        <ToolButton label={labelled(t.print, "Ctrl+P")} icon={<Printer size={16} />} disabled={!p.hasTab} onClick={() => void page.print()} />
        <ToolButton label={t.handIn} text={t.handIn} icon={<Send size={16} />} disabled={!p.hasTab} onClick={() => page.handIn()} />
      </div>
      <div className="run-actions">
        {p.paused ? (
          <button className="run-button" title="F5" onClick={p.onContinue}>
            <Play size={16} />
            <span>{t.continueRun}</span>
            <kbd>F5</kbd>
          </button>
        ) : (
          <button className="run-button" title="F5" disabled={p.running || !p.hasTab || !p.ready} onClick={p.onRun}>
            {p.running ? <Loader2 size={16} className="spin" /> : <Play size={16} />}
            <span>{p.running ? t.running : t.run}</span>
            <kbd>F5</kbd>
          </button>
        )}
        <ToolButton
          label={labelled(t.stepByStep, "F10")}
          text={t.stepByStep}
          wide
          icon={<Footprints size={16} />}
          disabled={p.running ? !p.watched : !p.hasTab || !p.ready}
          onClick={p.onStep}
        />
        <ToolButton
          label={labelled(t.stepBack, "Shift+F10")}
          icon={<StepBack size={16} />}
          disabled={!p.back}
          onClick={p.onStepBack}
        />
        <button className="tool stop-button" title={`${t.stop} · Shift+F5`} aria-label={`${t.stop} · Shift+F5`} disabled={!p.running} onClick={p.onStop}>
          <Square size={12} fill="currentColor" />
          <span className="stop-text">{t.stop}</span>
        </button>
        <label className="speed" title={t.speed}>
          <Gauge size={16} />
          <span className="speed-text">{t.speed}</span>
          <Turtle size={14} className="speed-end" aria-label={t.slow} />
          <input
            type="range"
            min={0}
            max={FULL_SPEED}
            step={1}
            value={p.speed}
            aria-label={t.speed}
            aria-valuetext={p.speed >= FULL_SPEED ? t.fullSpeed : t.speedRate.replace("{n}", String(statementsPerSecond(p.speed)))}
            onChange={(e) => p.onSpeed(Number(e.target.value))}
          />
          <Rabbit size={14} className="speed-end" aria-label={t.fast} />
          <output className="speed-value">{p.speed >= FULL_SPEED ? t.fullSpeedShort : t.speedShort.replace("{n}", String(statementsPerSecond(p.speed)))}</output>
        </label>
      </div>
      <div className="preferences">
        <button className="icon-button" title={t.theme} aria-label={t.theme} onClick={p.onToggleTheme}>
          {p.theme === "light" ? <Moon size={17} /> : <Sun size={17} />}
        </button>
        <button className="icon-button" title={t.settings} aria-label={t.settings} onClick={p.onSettings}>
          <SettingsIcon size={17} />
        </button>
      </div>
    </header>
  );
});
