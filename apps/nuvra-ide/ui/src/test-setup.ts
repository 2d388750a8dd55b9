// Node 18 has Web Crypto only as a module; the page's code finds it globally, as in the window.
import { webcrypto } from "node:crypto";

if (!globalThis.crypto) Object.defineProperty(globalThis, "crypto", { value: webcrypto });
