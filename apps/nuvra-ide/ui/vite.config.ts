// The page build: everything the window shows, as files the program compiles in. Nothing is
// inlined into the HTML (the window's security policy allows no inline script).
import { defineConfig, type Plugin } from "vitest/config";

declare const process: { env: Record<string, string | undefined> };

// The editor component's texts come from the page's own module, which knows Turkmen.
const editorTexts: Plugin = {
  name: "nuvra-editor-texts",
  enforce: "pre",
  resolveId(source, importer) {
    if (!importer?.includes("monaco-editor") || !source.endsWith("nls.js")) return null;
    if (!new URL(source, `file://${importer}`).pathname.endsWith("/monaco-editor/esm/vs/nls.js")) return null;
    return decodeURIComponent(new URL("src/editor/nls.ts", import.meta.url).pathname);
  },
};

export default defineConfig({
  base: "./",
  plugins: [editorTexts],
  esbuild: { jsx: "automatic", legalComments: "none" },
  build: {
    outDir: process.env.NUVRA_PAGE_OUT ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 6000,
    target: "es2022",
    reportCompressedSize: false,
  },
  worker: { format: "es" },
  test: { include: ["src/**/*.test.ts"], environment: "node", setupFiles: ["src/test-setup.ts"] },
});
