// The page side of the bridge, injected before the page's own scripts (page_bridge.hpp is the host
// side):
//   nuvra.invoke(name, args)  -> a promise of the command's result, rejected with its plain text
//   nuvra.listen(event, fn)   -> an unlisten function; fn gets each event's payload
//   nuvra.destroyWindow()     -> closes the window after the page has said yes
//   nuvra.acknowledgeClose()  -> the page has taken the close request and will answer it
//   nuvra.zoom(level)         -> draws the whole page at `level` (0.5 to 3)
#pragma once

namespace nuvra::host::bridge {

inline constexpr const char* kBridgeScript = R"JS(
(() => {
  const listeners = new Map();
  const post = (message) => window.webkit.messageHandlers.nuvra.postMessage(JSON.stringify(message));
  const bridge = {
    async invoke(name, args = {}) {
      const reply = JSON.parse(await post({ command: name, args }));
      if ("error" in reply) throw reply.error;
      return reply.value;
    },
    listen(event, handler) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(handler);
      return () => listeners.get(event).delete(handler);
    },
    destroyWindow() {
      return post({ shell: "destroy_window" });
    },
    acknowledgeClose() {
      return post({ shell: "acknowledge_close" });
    },
    zoom(level) {
      return post({ shell: "zoom", level });
    },
  };
  Object.defineProperty(window, "nuvra", { value: Object.freeze(bridge) });
  Object.defineProperty(window, "__nuvraDispatch", {
    value: (event, payload) => {
      for (const handler of listeners.get(event) ?? []) {
        try { handler(payload); } catch (error) { console.error(error); }
      }
    },
  });
})();
)JS";

}  // namespace nuvra::host::bridge
