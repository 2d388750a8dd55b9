#include "shell/test_hooks.hpp"

#include <cairo.h>
#include <glib-unix.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace nuvra::host::shell {
namespace {

struct HookState {
  Shell* shell;
  TestHooks hooks;
  bool started = false;
};

void close_like_a_person(HookState* state) {
  if (GtkWindow* window = state->shell->window()) gtk_window_close(window);
}

void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<HookState*>(data);
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (surface) {
    cairo_surface_write_to_png(surface, state->hooks.snapshot_path.c_str());
    cairo_surface_destroy(surface);
  } else {
    std::fprintf(stderr, "snapshot failed: %s\n", error ? error->message : "?");
    g_clear_error(&error);
  }
  close_like_a_person(state);
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<HookState*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    gchar* text = jsc_value_to_json(value, 0);
    std::printf("%s\n", text ? text : "null");
    g_free(text);
    g_object_unref(value);
  } else {
    std::printf("{\"script_error\":%s}\n", Json(error ? error->message : "?").dump().c_str());
    g_clear_error(&error);
  }
  std::fflush(stdout);
  if (!state->hooks.snapshot_path.empty()) {
    webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                 WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot, state);
  } else {
    close_like_a_person(state);
  }
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<HookState*>(data);
  if (event != WEBKIT_LOAD_FINISHED || state->started) return;
  // Only the page itself, not the blank document a web view starts with.
  const gchar* uri = webkit_web_view_get_uri(view);
  if (!uri || !g_str_has_prefix(uri, "nuvra:")) return;
  state->started = true;
  std::ifstream in(state->hooks.script_path);
  std::stringstream script;
  script << in.rdbuf();
  webkit_web_view_call_async_javascript_function(view, script.str().c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, on_script_done, state);
}

}  // namespace

TestHooks read_test_hooks(const std::vector<std::string>& arguments) {
  TestHooks hooks;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--automation") hooks.automation = true;
    if (i + 1 == arguments.size()) break;
    if (arguments[i] == "--nuvra-test-script") hooks.script_path = arguments[i + 1];
    if (arguments[i] == "--nuvra-test-snapshot") hooks.snapshot_path = arguments[i + 1];
    if (arguments[i] == "--nuvra-test-dialogs") hooks.dialogs_folder = arguments[i + 1];
  }
  return hooks;
}

std::optional<std::filesystem::path> ScriptedFileDialogs::answer(const Json& asked) {
  std::ofstream(folder_ / "asked.jsonl", std::ios::app) << asked.dump() << "\n";
  std::ifstream in(folder_ / "answer");
  std::string path;
  std::getline(in, path);
  if (path.empty()) return std::nullopt;
  return std::filesystem::path(path);
}

std::optional<std::filesystem::path> ScriptedFileDialogs::open_file(const FileFilter& filter) {
  return answer({{"kind", "open"}, {"filter", filter.extension}});
}

std::optional<std::filesystem::path> ScriptedFileDialogs::save_file(const FileFilter& filter,
                                                                    const std::string& suggested_name,
                                                                    const std::optional<std::filesystem::path>& folder) {
  return answer({{"kind", "save"},
                 {"filter", filter.extension},
                 {"suggested", suggested_name},
                 {"start", folder ? Json(folder->string()) : Json(nullptr)}});
}

std::optional<std::filesystem::path> ScriptedFileDialogs::pick_folder(const std::optional<std::filesystem::path>& start) {
  return answer({{"kind", "folder"}, {"start", start ? Json(start->string()) : Json(nullptr)}});
}

void install_test_hooks(Shell& shell, const TestHooks& hooks) {
  g_unix_signal_add(SIGUSR1, +[](gpointer data) -> gboolean {
    if (GtkWindow* window = static_cast<Shell*>(data)->window()) gtk_window_close(window);
    return G_SOURCE_CONTINUE;
  }, &shell);
  if (hooks.script_path.empty()) return;
  g_signal_connect(shell.web_view(), "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
                     std::fprintf(stderr, "load failed: %s: %s\n", uri, error->message);
                     return FALSE;
                   }),
                   nullptr);
  auto* state = new HookState{&shell, hooks};  // lives as long as the process
  g_signal_connect(shell.web_view(), "load-changed", G_CALLBACK(on_load), state);
}

}  // namespace nuvra::host::shell
