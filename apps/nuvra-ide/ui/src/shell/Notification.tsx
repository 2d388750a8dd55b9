import { AlertCircle, X } from "lucide-react";

export function Notification({ text, closeLabel, onClose }: { text: string; closeLabel: string; onClose(): void }) {
  return (
    <div className="notification-area" role="status" aria-live="polite">
      {text && (
        <div className="notification">
          <AlertCircle size={16} className="mint" />
          <span className="notification-text">{text}</span>
          <button className="icon-button small" title={closeLabel} aria-label={closeLabel} onClick={onClose}>
            <X size={14} />
          </button>
        </div>
      )}
    </div>
  );
}
