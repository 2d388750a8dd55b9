import { Send } from "lucide-react";
import { useId, useRef, useState } from "react";
import { MAX_CHILD_NAME } from "../settings/settings";
import type { Page } from "../shell/page";
import { useTexts } from "../shell/useTexts";
import { useStore } from "../state/store";
import { useFocusWhileOpen } from "../state/useFocusWhileOpen";

// Asks the child's name (filled in with the last one) before the folder dialog.
export function HandInDialog({ page }: { page: Page }) {
  const { asking } = useStore(page.classroom);
  if (!asking) return null;
  return <NameQuestion page={page} programName={asking.name} />;
}

function NameQuestion({ page, programName }: { page: Page; programName: string }) {
  const t = useTexts(page);
  const [name, setName] = useState(page.settings.get().childName);
  const field = useRef<HTMLInputElement>(null);
  const heading = useId();
  const hint = useId();
  useFocusWhileOpen(field);
  const { classroom } = page;
  return (
    <div className="backdrop">
      <div className="dialog" role="dialog" aria-modal="true" aria-labelledby={heading} aria-describedby={hint}>
        <form
          className="hand-in"
          onSubmit={(e) => {
            e.preventDefault();
            void classroom.handIn(name);
          }}
        >
          <Send size={20} className="mint" />
          <h2 id={heading}>{t.handInTitle}</h2>
          <p className="file-name">{programName}</p>
          <label className="hand-in-name">
            <span>{t.childName}</span>
            <input id="child-name" ref={field} value={name} maxLength={MAX_CHILD_NAME} autoComplete="off" onChange={(e) => setName(e.target.value)} />
          </label>
          <p id={hint} className="muted">
            {t.handInHint}
          </p>
          <div className="dialog-buttons">
            <button type="button" className="outline" onClick={classroom.cancelHandIn}>
              {t.cancel}
            </button>
            <button type="submit" className="primary" disabled={name.trim() === ""}>
              <Send size={14} />
              {t.handIn}
            </button>
          </div>
        </form>
      </div>
    </div>
  );
}
