import { describe, expect, it } from "vitest";
import type { HostDocument } from "../host/types";
import { blankTab, exampleTab, type Tab } from "./tabs";
import { Workbench } from "./workbench";
import { START_EXAMPLE } from "../examples/examples";

const doc = (name: string, content = "ýaz 1\n"): HostDocument => ({ id: `file-${name}`, name, path: `/home/aman/${name}`, content });
const names = (w: Workbench) => w.get().tabs.map((t) => t.name);
const activeName = (w: Workbench) => w.active()?.name;

describe("the workbench", () => {
  it("keeps every tab when several answers arrive before the page draws again", () => {
    const w = new Workbench(exampleTab(START_EXAMPLE));
    let draws = 0;
    w.subscribe(() => draws++);
    // two opens and a new tab, handled one after another with no render in between
    w.open(doc("a.zh"));
    w.open(doc("b.zh"));
    w.add(blankTab());
    expect(names(w)).toEqual([`${START_EXAMPLE.id}.zh`, "a.zh", "b.zh", "taze.zh"]);
    expect(activeName(w)).toBe("taze.zh");
    expect(draws).toBe(3);

    // the start-up documents arrive after the child already opened one
    w.mergeStartup([doc("c.zh"), doc("a.zh")], START_EXAMPLE.code);
    expect(names(w)).toEqual([`${START_EXAMPLE.id}.zh`, "a.zh", "b.zh", "taze.zh", "c.zh"]);
    expect(activeName(w)).toBe("c.zh");
  });

  it("replaces the untouched start tab with the start-up documents, and reopens a path in its own tab", () => {
    const w = new Workbench(exampleTab(START_EXAMPLE));
    w.mergeStartup([doc("a.zh")], START_EXAMPLE.code);
    w.add(blankTab());
    w.open(doc("a.zh", "changed on disk"));
    expect(names(w)).toEqual(["a.zh", "taze.zh"]);
    expect(w.active()?.content).toBe("ýaz 1\n");
  });

  it("closes a tab as it is after the save that let it go, so its new document is known", async () => {
    const w = new Workbench(blankTab());
    const key = w.get().tabs[0].key;
    const left: Tab[] = [];
    // the unsaved question answered "save": the save's answer lands before the close goes on
    const closed = await w.close(
      key,
      async (k) => {
        await Promise.resolve();
        w.change(k, { fileId: "file-1", path: "/home/aman/taze.zh", saved: w.tab(k)!.content });
        return true;
      },
      (tab) => left.push(tab),
    );
    expect(closed?.fileId).toBe("file-1");
    expect(left.map((t) => t.fileId)).toEqual(["file-1"]);
    expect(w.get().tabs).toEqual([]);
  });

  it("keeps a tab the child kept, and activates the first tab after the active one closed", async () => {
    const w = new Workbench(blankTab());
    w.open(doc("a.zh"));
    w.open(doc("b.zh"));
    const [first, a, b] = w.get().tabs;
    expect(await w.close(first.key, async () => false, () => {})).toBeNull();
    w.show(a.key);
    await w.close(a.key, async () => true, () => {});
    expect(names(w)).toEqual(["taze.zh", "b.zh"]);
    expect(w.get().activeKey).toBe(first.key);
    w.show(b.key);
    await w.close(first.key, async () => true, () => {});
    expect(activeName(w)).toBe("b.zh");
  });
});
