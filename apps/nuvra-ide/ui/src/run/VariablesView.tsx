import { Footprints } from "lucide-react";
import type { Texts } from "../i18n/texts";
import { variableKey, type Trace } from "./trace";

// Where a watched run is: the calls under way, innermost first, and a row per variable, with the
// values the last step changed picked out. After the run it shows the state it ended in.
export function VariablesView({ t, trace }: { t: Texts; trace: Trace | null }) {
  if (!trace) {
    return (
      <div className="empty-state">
        <Footprints size={30} className="muted" />
        <span>{t.noVariables}</span>
        <kbd>F10</kbd>
      </div>
    );
  }
  return (
    <div className="variables-view">
      <h3 className="variables-heading" id="calls-heading">
        {t.calls}
      </h3>
      <ol className="call-list" aria-labelledby="calls-heading">
        {trace.calls.map((call, i) => (
          <li key={i}>
            <strong>{call.name}</strong>
            <span className="muted">{t.calledFrom.replace("{line}", String(call.line))}</span>
          </li>
        ))}
        <li className="muted">{t.mainProgram}</li>
      </ol>
      {trace.variables.length === 0 ? (
        <p className="muted">{t.noVariablesYet}</p>
      ) : (
        <table className="variables-table" role="table" aria-label={t.variables}>
          <thead>
            <tr>
              <th scope="col">{t.variableName}</th>
              <th scope="col">{t.variableValue}</th>
              <th scope="col">{t.variableScope}</th>
            </tr>
          </thead>
          <tbody>
            {trace.variables.map((v) => {
              const key = variableKey(v);
              return (
                <tr key={key} className={trace.changed.has(key) ? "changed" : undefined}>
                  <td className="variable-name">{v.name}</td>
                  <td className="variable-value">{v.text}</td>
                  <td className="muted">{v.scope === "local" ? t.localScope : t.globalScope}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}
