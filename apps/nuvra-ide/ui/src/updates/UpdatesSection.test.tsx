// @vitest-environment jsdom
// The updates section names the program's version: the build's project version, never a copy.
import { readFileSync } from "node:fs";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, it } from "vitest";
import { createPage } from "../shell/page";
import { UpdatesSection } from "./UpdatesSection";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

it("shows the version the top CMakeLists.txt gives the project", async () => {
  const cmake = readFileSync("../../../CMakeLists.txt", "utf8") // from the page folder, where the tests run;
  const version = cmake.split("\n").find((line) => line.startsWith("project(nuvra VERSION "))?.split(" ")[2];
  expect(version).toMatch(/^\d+\.\d+\.\d+$/);
  const host = document.createElement("div");
  const root = createRoot(host);
  await act(async () => root.render(<UpdatesSection page={createPage()} />));
  expect(host.querySelector(".updates-heading")!.textContent).toContain(`Nuvra ${version}`);
  await act(async () => root.unmount());
});
