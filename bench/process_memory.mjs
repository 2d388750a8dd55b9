// The memory of a window's processes, read from /proc: the window's process and every process
// below it (the engine's web and network processes).
import { readFileSync, readdirSync } from "node:fs";

const parentOf = (pid) => Number(readFileSync(`/proc/${pid}/stat`, "utf8").split(") ").pop().split(" ")[1]);

// `root` and every process below it.
export function processTree(root) {
  const children = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const parent = parentOf(pid);
      children.set(parent, [...(children.get(parent) ?? []), Number(pid)]);
    } catch {
      // gone meanwhile
    }
  }
  const tree = [];
  for (const todo = [root]; todo.length; ) {
    const pid = todo.pop();
    tree.push(pid);
    todo.push(...(children.get(pid) ?? []));
  }
  return tree;
}

// The process's PSS in KiB, 0 once it is gone.
export function pssKiB(pid) {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
  } catch {
    return 0;
  }
}

// The process's resident memory of its own (the engine's heaps, the page's objects), in KiB: what a
// page that keeps things grows, apart from the libraries it shares with every other process.
export function anonymousKiB(pid) {
  try {
    return Number(/^Anonymous:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
  } catch {
    return 0;
  }
}

export const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

// The whole tree's PSS.
export const treePss = (root) => mib(processTree(root).reduce((sum, pid) => sum + pssKiB(pid), 0));

// The engine's web process below the window: where the page and its editor live.
export function webProcess(root) {
  return processTree(root).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  });
}
