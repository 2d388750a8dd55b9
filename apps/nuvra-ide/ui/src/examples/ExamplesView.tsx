import { ArrowRight, BookOpen, Turtle } from "lucide-react";
import { memo } from "react";
import type { Page } from "../shell/page";
import { langMark } from "../i18n/texts";
import { rendered } from "../shell/renders";
import { useTexts } from "../shell/useTexts";
import { EXAMPLES, badgeNumber, isDrawing, preview, type Example } from "./examples";

export const ExamplesView = memo(function ExamplesView({ page }: { page: Page }) {
  rendered("ExamplesView");
  const t = useTexts(page);
  const onOpen = (example: Example) => page.workbench.openExample(example);
  const tk = langMark(page.settings.get().language, "tk"); // the examples are written in Turkmen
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
          <article key={example.id} className="card" lang={tk}>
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
            <button className="outline wide" lang={page.settings.get().language} aria-label={`${t.openEditor}: ${example.title}`} onClick={() => onOpen(example)}>
              {t.openEditor}
              <ArrowRight size={14} />
            </button>
          </article>
        ))}
      </div>
    </section>
  );
});
