import { memo, useEffect, useRef, type MouseEvent } from "react";
import { Circle, FileCode2, Plus, X } from "lucide-react";
import { FIXED } from "../i18n/texts";
import type { Page } from "../shell/page";
import { rendered } from "../shell/renders";
import { useTexts } from "../shell/useTexts";
import { sameFields, useSelected } from "../state/store";
import { activeTab, isModified } from "./tabs";

// What the strip shows of a tab: typing changes none of it but the first change's dot.
interface ShownTab {
  key: string;
  name: string;
  path: string | null;
  modified: boolean;
}

interface Strip {
  tabs: ShownTab[];
  activeKey: string | null;
  editorShown: boolean;
}

const sameStrip = (a: Strip, b: Strip) =>
  a.activeKey === b.activeKey &&
  a.editorShown === b.editorShown &&
  a.tabs.length === b.tabs.length &&
  a.tabs.every((tab, i) => sameFields(tab, b.tabs[i]!));

export const TabStrip = memo(function TabStrip({ page, onMenu }: { page: Page; onMenu(e: MouseEvent, key: string): void }) {
  rendered("TabStrip");
  const { workbench } = page;
  const t = useTexts(page);
  const { tabs, activeKey, editorShown } = useSelected(
    [workbench],
    (): Strip => {
      const { tabs, activeKey, mainView } = workbench.get();
      return {
        tabs: tabs.map((tab) => ({ key: tab.key, name: tab.name, path: tab.path ?? null, modified: isModified(tab) })),
        activeKey: activeTab(tabs, activeKey)?.key ?? null,
        editorShown: mainView === "editor",
      };
    },
    sameStrip,
  );
  const watchedTab = useSelected([page.runs], () => page.runs.get().watchedTab); // marked while it runs
  const strip = useRef<HTMLDivElement>(null);
  // A new or opened tab is scrolled into sight within the strip (never moving the page).
  useEffect(() => {
    const box = strip.current;
    const tab = box?.querySelector<HTMLElement>(`[data-key="${activeKey}"]`);
    if (!box || !tab) return;
    if (tab.offsetLeft < box.scrollLeft) box.scrollLeft = tab.offsetLeft;
    else if (tab.offsetLeft + tab.offsetWidth > box.scrollLeft + box.clientWidth) {
      box.scrollLeft = tab.offsetLeft + tab.offsetWidth - box.clientWidth;
    }
  }, [activeKey, tabs.length]);
  const onActivate = (key: string) => workbench.show(key);
  return (
    <div className="tab-strip" role="tablist" aria-label={t.files} ref={strip}>
      {tabs.map((tab) => {
        const active = editorShown && tab.key === activeKey;
        const { modified } = tab;
        return (
          <div
            key={tab.key}
            role="tab"
            data-key={tab.key}
            tabIndex={0}
            aria-selected={active}
            className={`tab${active ? " active" : ""}${tab.key === watchedTab ? " watched" : ""}`}
            title={tab.key === watchedTab ? `${tab.path ?? tab.name} · ${t.watchedTab}` : (tab.path ?? tab.name)}
            onClick={() => onActivate(tab.key)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && e.target === e.currentTarget) onActivate(tab.key); // not the close button's
            }}
            onContextMenu={(e) => onMenu(e, tab.key)}
          >
            <FileCode2 size={14} className="mint" />
            <span className="tab-name">{tab.name}</span>
            <button
              className={`tab-close${modified ? " modified" : ""}`}
              aria-label={`${t.close} ${tab.name}`}
              title={t.close}
              onClick={(e) => {
                e.stopPropagation();
                void page.closeTab(tab.key);
              }}
            >
              {modified ? <Circle size={9} className="dot" /> : <X size={13} />}
            </button>
          </div>
        );
      })}
      <button className="icon-button new-tab" title={t.new} aria-label={FIXED.newTab} onClick={page.newFile}>
        <Plus size={15} />
      </button>
    </div>
  );
});
