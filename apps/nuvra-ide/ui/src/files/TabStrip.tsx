import { useEffect, useRef, type MouseEvent } from "react";
import { Circle, FileCode2, Plus, X } from "lucide-react";
import type { Texts } from "../i18n/texts";
import { FIXED } from "../i18n/texts";
import { isModified, type Tab } from "./tabs";

interface Props {
  t: Texts;
  tabs: readonly Tab[];
  activeKey: string | null;
  editorShown: boolean;
  onActivate(key: string): void;
  onClose(tab: Tab): void;
  onNew(): void;
  onMenu(e: MouseEvent, tab: Tab): void;
}

export function TabStrip({ t, tabs, activeKey, editorShown, onActivate, onClose, onNew, onMenu }: Props) {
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
  return (
    <div className="tab-strip" role="tablist" aria-label={t.files} ref={strip}>
      {tabs.map((tab) => {
        const active = editorShown && tab.key === activeKey;
        const modified = isModified(tab);
        return (
          <div
            key={tab.key}
            role="tab"
            data-key={tab.key}
            tabIndex={0}
            aria-selected={active}
            className={`tab${active ? " active" : ""}`}
            title={tab.path ?? tab.name}
            onClick={() => onActivate(tab.key)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && e.target === e.currentTarget) onActivate(tab.key); // not the close button's
            }}
            onContextMenu={(e) => onMenu(e, tab)}
          >
            <FileCode2 size={14} className="mint" />
            <span className="tab-name">{tab.name}</span>
            <button
              className={`tab-close${modified ? " modified" : ""}`}
              aria-label={`${t.close} ${tab.name}`}
              title={t.close}
              onClick={(e) => {
                e.stopPropagation();
                onClose(tab);
              }}
            >
              {modified ? <Circle size={9} className="dot" /> : <X size={13} />}
            </button>
          </div>
        );
      })}
      <button className="icon-button new-tab" title={t.new} aria-label={FIXED.newTab} onClick={onNew}>
        <Plus size={15} />
      </button>
    </div>
  );
}
