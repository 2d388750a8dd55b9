// The code editor component, loaded once: the editor core with its own features, no other
// languages' services, its one worker bundled with the page, and the teaching language.
import "./monaco-features";
import * as monaco from "monaco-editor/esm/vs/editor/editor.api";
import EditorWorker from "monaco-editor/esm/vs/editor/editor.worker?worker";
import { THEMES } from "./themes";
import { COMPLETIONS, INDENT_AFTER, LANGUAGE_ID, OUTDENT_LINE, TOKENS, WORD_PATTERN, helpFor } from "./language";
import { TEXTS, type Language } from "../i18n/texts";
import { shownDiagnostics, suggestionFor } from "./didYouMean";

export type Monaco = typeof monaco;

self.MonacoEnvironment = { getWorker: () => new EditorWorker() };

let registered = false;

// Once per page life: the editor may be created many times.
export function registerLanguage(): Monaco {
  if (registered) return monaco;
  registered = true;
  monaco.languages.register({ id: LANGUAGE_ID, extensions: [".zh"], aliases: ["Nuvra"] });
  monaco.languages.setLanguageConfiguration(LANGUAGE_ID, {
    comments: { lineComment: "#" },
    brackets: [
      ["(", ")"],
      ["[", "]"],
    ],
    autoClosingPairs: [
      { open: "(", close: ")" },
      { open: "[", close: "]" },
      { open: '"', close: '"', notIn: ["string", "comment"] },
    ],
    surroundingPairs: [
      { open: "(", close: ")" },
      { open: "[", close: "]" },
      { open: '"', close: '"' },
    ],
    wordPattern: new RegExp(WORD_PATTERN.source, "gu"),
    indentationRules: { increaseIndentPattern: INDENT_AFTER, decreaseIndentPattern: OUTDENT_LINE },
  });
  monaco.languages.setMonarchTokensProvider(LANGUAGE_ID, TOKENS as unknown as monaco.languages.IMonarchLanguage);

  monaco.languages.registerCompletionItemProvider(LANGUAGE_ID, {
    provideCompletionItems(model, position) {
      const word = model.getWordUntilPosition(position);
      const whole = model.getWordAtPosition(position);
      const range = new monaco.Range(
        position.lineNumber,
        word.startColumn,
        position.lineNumber,
        whole ? whole.endColumn : word.endColumn,
      );
      return {
        suggestions: COMPLETIONS.map((c) => ({
          label: c.label,
          kind: monaco.languages.CompletionItemKind.Keyword,
          detail: c.help,
          documentation: c.help,
          insertText: c.snippet,
          insertTextRules: monaco.languages.CompletionItemInsertTextRule.InsertAsSnippet,
          range,
        })),
      };
    },
  });

  monaco.languages.registerHoverProvider(LANGUAGE_ID, {
    provideHover(model, position) {
      const word = model.getWordAtPosition(position);
      const help = word && helpFor(word.word);
      if (!word || !help) return null;
      return {
        range: new monaco.Range(position.lineNumber, word.startColumn, position.lineNumber, word.endColumn),
        contents: [{ value: `**${word.word}**` }, { value: help }],
      };
    },
  });

  // "Did you mean «ýaz»?" on a word typed without Turkmen letters: the light bulb and Ctrl+.
  monaco.languages.registerCodeActionProvider(LANGUAGE_ID, {
    provideCodeActions(model, range) {
      const language: Language = document.documentElement.lang === "en" ? "en" : "tk";
      const source = model.getValue();
      const actions: monaco.languages.CodeAction[] = [];
      for (const diagnostic of shownDiagnostics.get(model) ?? []) {
        if (diagnostic.line < range.startLineNumber || diagnostic.line > range.endLineNumber) continue;
        const suggestion = suggestionFor(diagnostic, source);
        if (!suggestion) continue;
        const { line, column, word, candidates } = suggestion;
        for (const candidate of candidates) {
          actions.push({
            title: TEXTS[language].didYouMean.replace("{word}", candidate),
            kind: "quickfix",
            isPreferred: candidates.length === 1,
            edit: {
              edits: [
                {
                  resource: model.uri,
                  versionId: model.getVersionId(),
                  textEdit: { range: new monaco.Range(line, column, line, column + word.length), text: candidate },
                },
              ],
            },
          });
        }
      }
      return { actions, dispose() {} };
    },
  });

  for (const [name, theme] of Object.entries(THEMES)) monaco.editor.defineTheme(`nuvra-${name}`, theme);
  return monaco;
}

export { monaco };
