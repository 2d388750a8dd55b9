import { useRef } from "react";
import { AlertCircle, X } from "lucide-react";

interface Props {
  text: string;
  closeLabel: string;
  onClose(): void;
  onFocusLost(): void; // nothing had the keyboard before the close button took it
}

export function Notification({ text, closeLabel, onClose, onFocusLost }: Props) {
  const before = useRef<HTMLElement | null>(null);
  const close = () => {
    onClose();
    // The keyboard goes back where it was before the close button took it.
    const back = before.current;
    before.current = null;
    if (back?.isConnected) back.focus();
    else onFocusLost();
  };
  return (
    <div className="notification-area" role="status" aria-live="polite">
      {text && (
        <div className="notification">
          <AlertCircle size={16} className="mint" />
          <span className="notification-text">{text}</span>
          <button
            className="icon-button small"
            title={closeLabel}
            aria-label={closeLabel}
            onFocus={(e) => {
              if (e.relatedTarget instanceof HTMLElement) before.current = e.relatedTarget;
            }}
            onClick={close}
          >
            <X size={14} />
          </button>
        </div>
      )}
    </div>
  );
}
