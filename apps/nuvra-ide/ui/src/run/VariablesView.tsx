import { Footprints } from "lucide-react";
import type { Texts } from "../i18n/texts";
import { drawingSource } from "../graphics/zoom";
import { FIXED } from "../i18n/texts";
import { variableKey, type Trace } from "./trace";

// How a value is written, for its colour: a text in quotes, an array in brackets, else a number
// or a truth value.
const kindOf = (text: string): string =>
  text.startsWith('"') ? "text" : text.startsWith("[") ? "array" : /^-?\d/.test(text) ? "number" : "word";

// Where a watched run is: the run's tab, the calls under way, innermost first, and what the
// calls that just ended gave back, and a row per variable, with the values the last step changed
// picked out; beside them the drawing as it grows. After the run it shows the state it ended in.
export function VariablesView({ t, trace, tabName, picture }: { t: Texts; trace: Trace | null; tabName: string; picture: string | null }) {
  if (!trace) {
    return (
      <div className="empty-state">
        <Footprints size={30} className="muted" />
        <span>{t.noVariables}</span>
        <kbd>F10</kbd>
      </div>
    );
  }
  const variables = (
    <div className="variables-view">
      <p className="variables-run">{tabName}</p>
      <h3 className="variables-heading" id="calls-heading">
        {t.calls}
      </h3>
      <ol className="call-list" aria-labelledby="calls-heading">
        {trace.calls.map((call, i) => (
          <li key={i}>
            <strong>{`${call.name}(${call.arguments})`}</strong>
            <span className="muted">{t.calledFrom.replace("{line}", String(call.line))}</span>
          </li>
        ))}
        <li className="muted">{t.mainProgram}</li>
      </ol>
      {trace.returned.length > 0 && (
        <ul className="returned-list">
          {trace.returned.map((r, i) => (
            <li key={i}>
              <span>{`${r.name}(${r.arguments})`}</span>
              <span className="muted"> → </span>
              <span className={`value-${kindOf(r.value)}`}>{r.value}</span>
            </li>
          ))}
        </ul>
      )}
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
                  <td className={`variable-value value-${kindOf(v.text)}`}>{v.text}</td>
                  <td className="muted">{v.scope === "local" ? t.localScope : t.globalScope}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
  if (!picture) return variables;
  return (
    <div className="variables-split">
      {variables}
      <div className="variables-drawing drawing-area grid">
        <img src={drawingSource(picture)} alt={FIXED.drawingAlt} draggable={false} />
      </div>
    </div>
  );
}
