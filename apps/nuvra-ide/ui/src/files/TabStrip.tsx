import type { MouseEvent } from "react";
import { Circle, FileCode2, Plus, X } from "lucide-react";
import type { Texts } from "../shell/texts";
import { FIXED } from "../shell/texts";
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
  return (
    <div className="tab-strip" role="tablist" aria-label={t.files}>
      {tabs.map((tab) => {
        const active = editorShown && tab.key === activeKey;
        const modified = isModified(tab);
        return (
          <div
            key={tab.key}
            role="tab"
            tabIndex={0}
            aria-selected={active}
            className={`tab${active ? " active" : ""}`}
            title={tab.path ?? tab.name}
            onClick={() => onActivate(tab.key)}
            onKeyDown={(e) => {
              if (e.key === "Enter") onActivate(tab.key);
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
