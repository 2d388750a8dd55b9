import { useId, useRef } from "react";
import { useFocusWhileOpen } from "../state/useFocusWhileOpen";
import { AlertTriangle, Save } from "lucide-react";
import type { Texts } from "../i18n/texts";

import type { UnsavedAnswer } from "./saving";

export function UnsavedDialog({ t, name, onAnswer }: { t: Texts; name: string; onAnswer(answer: UnsavedAnswer): void }) {
  const cancel = useRef<HTMLButtonElement>(null);
  const heading = useId();
  const hint = useId();
  useFocusWhileOpen(cancel);
  return (
    <div className="backdrop">
      <div className="dialog unsaved" role="alertdialog" aria-modal="true" aria-labelledby={heading} aria-describedby={hint}>
        <AlertTriangle size={22} className="mint" />
        <h2 id={heading}>{t.unsaved}</h2>
        <p className="file-name">{name}</p>
        <p id={hint} className="muted">
          {t.unsavedHint}
        </p>
        <div className="dialog-buttons">
          <button ref={cancel} className="outline" onClick={() => onAnswer("cancel")}>
            {t.cancel}
          </button>
          <button className="danger-text" onClick={() => onAnswer("discard")}>
            {t.discard}
          </button>
          <button className="primary" onClick={() => onAnswer("save")}>
            <Save size={14} />
            {t.save}
          </button>
        </div>
      </div>
    </div>
  );
}
