import { ArrowRight, BookOpen, Turtle } from "lucide-react";
import type { Texts } from "../i18n/texts";
import { EXAMPLES, badgeNumber, isDrawing, preview, type Example } from "./examples";

export function ExamplesView({ t, onOpen }: { t: Texts; onOpen(example: Example): void }) {
  return (
    <section className="examples-view">
      <p className="eyebrow">
        <BookOpen size={14} />
        {`NUVRA · ${t.examples}`}
      </p>
      <h1>{t.learn}</h1>
      <p className="muted">{t.learnHint}</p>
      <div className="card-grid">
        {EXAMPLES.map((example, index) => (
          <article key={example.id} className="card">
            <div className="card-top">
              {isDrawing(example) ? (
                <span className="badge blue" aria-hidden="true">
                  <Turtle size={16} />
                </span>
              ) : (
                <span className="badge mint">{badgeNumber(index)}</span>
              )}
              <span className="tag">{example.category}</span>
            </div>
            <h2>{example.title}</h2>
            <p className="muted">{example.description}</p>
            <pre className="preview">{preview(example.code)}</pre>
            <button className="outline wide" onClick={() => onOpen(example)}>
              {t.openEditor}
              <ArrowRight size={14} />
            </button>
          </article>
        ))}
      </div>
    </section>
  );
}
