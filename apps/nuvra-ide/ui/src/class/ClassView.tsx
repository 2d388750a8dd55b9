import { ArrowDown, ArrowUp, FileWarning, FolderOpen, Sheet, Users } from "lucide-react";
import { memo } from "react";
import type { Texts } from "../i18n/texts";
import type { Page } from "../shell/page";
import { rendered } from "../shell/renders";
import { useTexts } from "../shell/useTexts";
import { useStore } from "../state/store";
import { cellText, reasonText, sortedRows, type ClassTable, type Sorting } from "./classroom";

// A column's heading: pressing it sorts by it, pressing again turns the order round.
function SortHeading(p: { label: string; index: number; sorting: Sorting; t: Texts; onSort(index: number): void }) {
  const sorted = p.sorting.column === p.index;
  const direction = sorted ? (p.sorting.descending ? "descending" : "ascending") : "none";
  return (
    <th scope="col" aria-sort={direction}>
      <button className="sort-heading" title={p.t.sortBy.replace("{column}", p.label)} onClick={() => p.onSort(p.index)}>
        <span>{p.label}</span>
        {sorted && (p.sorting.descending ? <ArrowDown size={13} /> : <ArrowUp size={13} />)}
      </button>
    </th>
  );
}

function Table({ table, sorting, t, page }: { table: ClassTable; sorting: Sorting; t: Texts; page: Page }) {
  const { classroom } = page;
  if (table.rows.length === 0) return <p className="muted">{t.noHandIns}</p>;
  return (
    <div className="class-table-box">
      <table className="class-table">
        <thead>
          <tr>
            <SortHeading label={t.child} index={-1} sorting={sorting} t={t} onSort={classroom.sortBy} />
            {table.columns.map((column, index) => (
              <SortHeading key={`${column.lessonId}/${column.taskId}/${column.title}`} label={column.title} index={index} sorting={sorting} t={t} onSort={classroom.sortBy} />
            ))}
          </tr>
        </thead>
        <tbody>
          {sortedRows(table, sorting).map((row) => (
            <tr key={row.child}>
              <th scope="row">{row.child}</th>
              {row.cells.map((cell, index) => (
                <td key={index} className={`class-cell ${cell.state}`}>
                  {cell.file ? (
                    <button className="cell-button" title={cell.file} onClick={() => void classroom.openWork(cell.file)}>
                      {cellText(cell, t)}
                    </button>
                  ) : (
                    <span>{cellText(cell, t)}</span>
                  )}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export const ClassView = memo(function ClassView({ page }: { page: Page }) {
  rendered("ClassView");
  const t = useTexts(page);
  const { classroom } = page;
  const { table, sorting, busy } = useStore(classroom);
  return (
    <section className="class-view" aria-labelledby="class-heading">
      <p className="eyebrow">
        <Users size={14} />
        {`NUVRA · ${t.classView}`}
      </p>
      <h1 id="class-heading">{t.classView}</h1>
      <p className="muted class-folder">{table ? table.folder : t.classHint}</p>
      <div className="class-actions">
        <button className="outline" disabled={busy} onClick={() => void classroom.openClass()}>
          <FolderOpen size={14} />
          {t.openClass}
        </button>
        <button className="outline" disabled={!table} onClick={() => void classroom.saveCsv()}>
          <Sheet size={14} />
          {t.saveCsv}
        </button>
      </div>
      {table && <Table table={table} sorting={sorting} t={t} page={page} />}
      {table && table.unreadable.length > 0 && (
        <section className="class-unreadable" aria-labelledby="class-unreadable">
          <h2 id="class-unreadable">
            <FileWarning size={15} />
            {t.unreadableFiles}
          </h2>
          <ul>
            {table.unreadable.map((u) => (
              <li key={u.file}>
                <span className="file-name">{u.file}</span>
                {`: ${reasonText(u.reason, t)} `}
                <span className="muted">({u.detail})</span>
              </li>
            ))}
          </ul>
        </section>
      )}
    </section>
  );
});
