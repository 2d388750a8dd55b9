import { memo, useEffect, useRef, type KeyboardEvent, type MouseEvent } from "react";
import { Circle, FileCode2, Plus, X } from "lucide-react";
import { FIXED } from "../i18n/texts";
import type { Page } from "../shell/page";
import { listKey } from "../shell/keys";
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
  // One tab takes the Tab key (the active one, else the first); arrows move among them.
  const keyed = tabs.some((tab) => editorShown && tab.key === activeKey) ? activeKey : tabs[0]?.key;
  const onKey = (e: KeyboardEvent<HTMLDivElement>, key: string) => {
    const next = listKey(e, tabs.map((tab) => tab.key), key);
    if (next !== null) strip.current?.querySelector<HTMLElement>(`[role=tab][data-key="${next}"]`)?.focus();
    else if (e.key === "Enter" || e.key === " ") onActivate(key);
    else if (e.key === "Delete" || ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "w")) void page.closeTab(key);
    else return;
    e.preventDefault();
  };
  // The close buttons stand beside their tabs, outside the list of tabs; each is drawn at the
  // end of its tab's box.
  return (
    <div className="tab-strip" ref={strip}>
      <div className="tab-list" role="tablist" aria-label={t.files}>
        {tabs.map((tab, i) => {
          const active = editorShown && tab.key === activeKey;
          return (
            <div
              key={tab.key}
              role="tab"
              data-key={tab.key}
              tabIndex={tab.key === keyed ? 0 : -1}
              aria-selected={active}
              className={`tab${active ? " active" : ""}${tab.modified ? " modified" : ""}${tab.key === watchedTab ? " watched" : ""}`}
              style={{ order: 2 * i }}
              title={tab.key === watchedTab ? `${tab.path ?? tab.name} · ${t.watchedTab}` : (tab.path ?? tab.name)}
              onClick={() => onActivate(tab.key)}
              onKeyDown={(e) => onKey(e, tab.key)}
              onContextMenu={(e) => onMenu(e, tab.key)}
            >
              <FileCode2 size={14} className="mint" />
              <span className="tab-name">{tab.name}</span>
              {tab.modified && <span className="visually-hidden">{t.unsavedMark}</span>}
            </div>
          );
        })}
      </div>
      {tabs.map((tab, i) => {
        const active = editorShown && tab.key === activeKey;
        return (
          <span key={tab.key} className={`tab-end${active ? " active" : ""}`} style={{ order: 2 * i + 1 }} onContextMenu={(e) => onMenu(e, tab.key)}>
            <button
              className={`tab-close${tab.modified ? " modified" : ""}`}
              data-key={tab.key}
              tabIndex={-1}
              aria-label={`${t.close} ${tab.name}`}
              title={t.close}
              onClick={() => void page.closeTab(tab.key)}
            >
              {tab.modified ? <Circle size={9} className="dot" /> : <X size={13} />}
            </button>
          </span>
        );
      })}
      <button className="icon-button new-tab" style={{ order: 2 * tabs.length }} title={t.new} aria-label={FIXED.newTab} onClick={page.newFile}>
        <Plus size={15} />
      </button>
    </div>
  );
});
