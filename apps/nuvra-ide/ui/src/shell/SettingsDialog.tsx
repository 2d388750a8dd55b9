import { useId, useRef, type ReactNode } from "react";
import { Choice } from "./Choice";
import { keyboardList } from "./keyboardList";
import { useFocusWhileOpen } from "../state/useFocusWhileOpen";
import { FolderOpen, Settings as SettingsIcon, ShieldCheck, X } from "lucide-react";
import type { Settings } from "../settings/settings";
import { MAX_FONT_SIZE, MIN_FONT_SIZE } from "../settings/settings";
import type { Texts } from "../i18n/texts";
import { FIXED, langMark } from "../i18n/texts";

interface Props {
  t: Texts;
  settings: Settings;
  onChange(change: Partial<Settings>): void;
  onOpenFolder(): void;
  onClose(): void;
  children?: ReactNode;  // the updates section
}

function Switch({ label, on, onChange }: { label: string; on: boolean; onChange(on: boolean): void }) {
  return (
    <button role="switch" aria-checked={on} aria-label={label} className={`switch${on ? " on" : ""}`} onClick={() => onChange(!on)}>
      <span className="knob" />
    </button>
  );
}

export function SettingsDialog({ t, settings, onChange, onOpenFolder, onClose, children }: Props) {
  const closeButton = useRef<HTMLButtonElement>(null);
  const heading = useId();
  const fontLabel = useId();
  const keysHeading = useId();
  useFocusWhileOpen(closeButton);

  return (
    <div className="backdrop" onClick={onClose}>
      <div className="dialog settings" role="dialog" aria-modal="true" aria-labelledby={heading} onClick={(e) => e.stopPropagation()}>
        <header className="dialog-header">
          <SettingsIcon size={18} className="mint" />
          <h2 id={heading}>{t.settings}</h2>
          <button ref={closeButton} className="icon-button" title={t.close} aria-label={t.close} onClick={onClose}>
            <X size={16} />
          </button>
        </header>
        <div className="dialog-body">
          <div className="row">
            <span>{t.theme}</span>
            <Choice
              label={t.theme}
              value={settings.theme}
              options={[
                { value: "dark", text: "Garaňky · Dark" },
                { value: "light", text: "Ýagty · Light" },
                { value: "contrast", text: "Ýokary kontrast · High contrast" },
              ]}
              onChange={(theme) => onChange({ theme })}
            />
          </div>
          <div className="row">
            <span id={fontLabel}>{t.font}</span>
            <div className="slider">
              <input
                type="range"
                min={MIN_FONT_SIZE}
                max={MAX_FONT_SIZE}
                value={settings.fontSize}
                aria-labelledby={fontLabel}
                onChange={(e) => onChange({ fontSize: Number(e.target.value) })}
              />
              <output>{`${settings.fontSize} px`}</output>
            </div>
          </div>
          <div className="row">
            <span>{t.tab}</span>
            <Choice
              label={t.tab}
              value={settings.tabSize}
              options={[
                { value: 2, text: "2" },
                { value: 4, text: "4" },
                { value: 8, text: "8" },
              ]}
              onChange={(tabSize) => onChange({ tabSize })}
            />
          </div>
          <div className="row">
            <span>{t.wrap}</span>
            <Switch label={t.wrap} on={settings.wordWrap} onChange={(wordWrap) => onChange({ wordWrap })} />
          </div>
          <div className="row">
            <span>{t.numbers}</span>
            <Switch label={t.numbers} on={settings.lineNumbers} onChange={(lineNumbers) => onChange({ lineNumbers })} />
          </div>
          <div className="row">
            <span>{t.indent}</span>
            <Switch label={t.indent} on={settings.autoIndent} onChange={(autoIndent) => onChange({ autoIndent })} />
          </div>
          <div className="row">
            <span>{t.language}</span>
            <Choice
              label={t.language}
              value={settings.language}
              options={[
                { value: "tk", text: "Türkmençe", lang: langMark(settings.language, "tk") },
                { value: "en", text: "English", lang: langMark(settings.language, "en") },
              ]}
              onChange={(language) => onChange({ language })}
            />
          </div>
          <div className="row">
            <span>{t.defaultFolder}</span>
            <div className="folder-field">
              <input readOnly value={settings.defaultFolder} placeholder="—" aria-label={t.defaultFolder} />
              <button className="outline" onClick={onOpenFolder}>
                <FolderOpen size={14} />
                {t.open}
              </button>
            </div>
          </div>
          <p className="note">
            <ShieldCheck size={15} className="mint" />
            {t.local}
          </p>
          {/* Folded until asked for: the dialog keeps its height. */}
          <details className="keyboard-list">
            <summary>
              <h3 id={keysHeading}>{t.keyboard}</h3>
            </summary>
            <dl>
              {keyboardList(t).map(([keys, does]) => (
                <div key={keys}>
                  <dt>
                    <kbd lang="en">{keys}</kbd>
                  </dt>
                  <dd>{does}</dd>
                </div>
              ))}
            </dl>
          </details>
          {children}
        </div>
        <footer className="dialog-footer">
          <span className="muted">{`Nuvra IDE · ${FIXED.version}`}</span>
          <button className="primary" onClick={onClose}>
            {t.close}
          </button>
        </footer>
      </div>
    </div>
  );
}
