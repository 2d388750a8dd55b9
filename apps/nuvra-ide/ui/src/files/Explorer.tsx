import { memo, type MouseEvent } from "react";
import { ArrowRight, ChevronDown, ChevronsLeft, FileCode2, FolderOpen, Lightbulb, Plus, RefreshCw, ShieldCheck, Turtle } from "lucide-react";
import { FIXED, langMark } from "../i18n/texts";
import { EXAMPLES, isDrawing } from "../examples/examples";
import type { Page } from "../shell/page";
import { rendered } from "../shell/renders";
import { useTexts } from "../shell/useTexts";
import { sameFields, useSelected } from "../state/store";
import { activeTab, baseName, isOpenAt, shownRelative } from "./tabs";

export const MAX_RECENT_SHOWN = 5;

export const Explorer = memo(function Explorer({ page, onFileMenu }: { page: Page; onFileMenu(e: MouseEvent, relative: string): void }) {
  rendered("Explorer");
  const { workbench } = page;
  const t = useTexts(page);
  const { workspace, recent, activePath } = useSelected(
    [workbench],
    () => {
      const { workspace, recent, tabs, activeKey } = workbench.get();
      return { workspace, recent, activePath: activeTab(tabs, activeKey)?.path };
    },
    sameFields,
  );
  const p = {
    activePath,
    recent,
    onCollapse: () => workbench.showExplorer(false),
    onNew: page.newFile,
    onOpenFolder: () => void page.openFolder(),
    onRefresh: () => void workbench.refreshFolder(),
    onOpenFile: (relative: string) => void workbench.openWorkspaceFile(relative),
    onFileMenu,
    onOpenExample: workbench.openExample.bind(workbench),
    onOpenRecent: (index: number) => void workbench.openRecent(index),
    onShowExamples: () => workbench.showView("examples"),
  };
  return (
    <aside className="explorer">
      <div className="explorer-heading">
        <h2 className="spaced">{t.files}</h2>
        <button className="icon-button small" title={t.close} aria-label={FIXED.collapseSidebar} onClick={p.onCollapse}>
          <ChevronsLeft size={15} />
        </button>
      </div>
      <div className="project-line">
        <ChevronDown size={14} />
        <span className="project-name">{workspace ? workspace.name : FIXED.noFolderName}</span>
        <button className="icon-button small" title={t.new} aria-label={t.new} onClick={p.onNew}>
          <Plus size={14} />
        </button>
        <button className="icon-button small" title={t.folder} aria-label={t.folder} onClick={p.onOpenFolder}>
          <FolderOpen size={14} />
        </button>
        {workspace && (
          <button className="icon-button small" title={FIXED.refresh} aria-label={FIXED.refreshFolder} onClick={p.onRefresh}>
            <RefreshCw size={13} />
          </button>
        )}
      </div>
      {workspace ? (
        <div className="file-list">
          {workspace.files.length === 0 && <p className="muted small-text">{FIXED.noZhFiles}</p>}
          {workspace.files.map((f) => (
            <button
              key={f.relative}
              className={`file-entry${isOpenAt(p.activePath, f.relative) ? " selected" : ""}`}
              aria-current={isOpenAt(p.activePath, f.relative) ? "true" : undefined}
              title={f.relative}
              onClick={() => p.onOpenFile(f.relative)}
              onContextMenu={(e) => p.onFileMenu(e, f.relative)}
            >
              <FileCode2 size={14} className="mint" />
              <span className="ellipsis">{shownRelative(f.relative)}</span>
            </button>
          ))}
        </div>
      ) : (
        <div className="no-folder">
          <FolderOpen size={22} className="muted" />
          <p>{t.start}</p>
          <button className="outline" onClick={p.onOpenFolder}>
            {t.folder}
          </button>
        </div>
      )}
      <div className="section-label">
        <span>{t.examples}</span>
        <span className="count">{EXAMPLES.length}</span>
      </div>
      <div className="example-list">
        {EXAMPLES.map((e) => (
          <button key={e.id} className="example-entry" lang={langMark(page.settings.get().language, "tk")} title={e.description} onClick={() => p.onOpenExample(e)}>
            <span className={`example-dot ${isDrawing(e) ? "blue" : "mint"}`} />
            <span className="ellipsis">{e.title}</span>
            {isDrawing(e) && <Turtle size={14} className="blue end" />}
          </button>
        ))}
      </div>
      {p.recent.length > 0 && (
        <>
          <div className="section-label">
            <span>{t.recent}</span>
          </div>
          <div className="recent-list">
            {p.recent.slice(0, MAX_RECENT_SHOWN).map((path, index) => (
              <button key={`${index}:${path}`} className="recent-entry" title={path} onClick={() => p.onOpenRecent(index)}>
                <FileCode2 size={13} className="muted" />
                <span className="ellipsis">{baseName(path)}</span>
              </button>
            ))}
          </div>
        </>
      )}
      <button className="learning-card" onClick={p.onShowExamples}>
        <Lightbulb size={18} className="mint" />
        <span>
          <strong>{t.learn}</strong>
          <span className="muted">{t.learnHint}</span>
        </span>
        <ArrowRight size={15} />
      </button>
      <p className="explorer-footer">
        <ShieldCheck size={13} className="mint" />
        {t.local}
      </p>
    </aside>
  );
});
