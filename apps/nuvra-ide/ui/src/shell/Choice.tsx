import { useRef, type KeyboardEvent } from "react";
import { listKey } from "./keys";

// A group of radios drawn as one row of buttons.
export function Choice<T extends string | number>(props: {
  label: string;
  value: T;
  options: readonly { value: T; text: string; lang?: string }[];
  onChange(value: T): void;
}) {
  const group = useRef<HTMLDivElement>(null);
  // The arrows choose the next choice and take the keyboard to it, as in any group of radios.
  const onKey = (e: KeyboardEvent) => {
    const next = listKey(e, props.options.map((o) => o.value), props.value);
    if (next === null) return;
    e.preventDefault();
    props.onChange(next);
    group.current?.querySelectorAll<HTMLElement>("[role=radio]")[props.options.findIndex((o) => o.value === next)]?.focus();
  };
  return (
    <div className="choice" role="radiogroup" aria-label={props.label} ref={group} onKeyDown={onKey}>
      {props.options.map((o) => (
        <button
          key={String(o.value)}
          role="radio"
          lang={o.lang}
          tabIndex={props.value === o.value ? 0 : -1}
          aria-checked={props.value === o.value}
          className={props.value === o.value ? "selected" : ""}
          onClick={() => props.onChange(o.value)}
        >
          {o.text}
        </button>
      ))}
    </div>
  );
}
