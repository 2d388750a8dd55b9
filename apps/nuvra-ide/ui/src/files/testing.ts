// What the files module's tests share: a document as the program hands it to the page.
import type { HostDocument } from "../host/types";

export const doc = (name: string, content = "ýaz 1\n", id = `file-${name}`): HostDocument => ({ id, name, path: `/home/aman/${name}`, content });
