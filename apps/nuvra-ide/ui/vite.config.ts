// The page build: everything the window shows, as files the program compiles in. Nothing is
// inlined into the HTML (the window's security policy allows no inline script).
/// <reference path="./node-fs.d.ts" />
import { readFileSync } from "node:fs";
import { defineConfig } from "vitest/config";

declare const process: { env: Record<string, string | undefined> };

// The program has one version, the build's project version; the page shows the same.
function projectVersion(): string {
  const cmake = readFileSync(new URL("../../../CMakeLists.txt", import.meta.url), "utf8");
  const version = /^project\(nuvra VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )]/m.exec(cmake)?.[1];
  if (!version) throw new Error("the project's version is not in CMakeLists.txt");
  return version;
}

export default defineConfig({
  base: "./",
  define: { __NUVRA_VERSION__: JSON.stringify(projectVersion()) },
  esbuild: { jsx: "automatic", legalComments: "none" },
  build: {
    outDir: process.env.NUVRA_PAGE_OUT ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
    reportCompressedSize: false,
  },
  worker: { format: "es" },
  test: { include: ["src/**/*.test.{ts,tsx}"], environment: "node", setupFiles: ["src/test-setup.ts"] },
});
