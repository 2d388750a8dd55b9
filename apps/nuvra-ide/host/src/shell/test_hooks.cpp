#include "shell/test_hooks.hpp"

#include <cairo.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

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
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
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
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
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

// One line per answer and event, on standard output and appended to NUVRA_TEST_COMMAND_LOG,
// which every process of a test writes to.
void write_line(Json line, const std::vector<std::string>& arguments, bool to_stdout) {
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (to_stdout) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  }
  const char* log = std::getenv("NUVRA_TEST_COMMAND_LOG");
  if (!log || !*log) return;
  line["pid"] = ::getpid();
  line["args"] = arguments;
  std::ofstream(log, std::ios::app)
      << line.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
}

Json answer_line(const std::string& name, const CommandResult& result) {
  Json line = Json::object();
  line["command"] = name;
  if (result) {
    line["value"] = *result;
  } else {
    line["error"] = result.error();
  }
  return line;
}

class PrintedEvents final : public EventSink {
 public:
  explicit PrintedEvents(const std::vector<std::string>& arguments) : arguments_(arguments) {}
  bool emit(const std::string& event, const Json& payload) override {
    write_line(Json{{"event", event}, {"payload", payload}}, arguments_, true);
    return true;
  }

 private:
  const std::vector<std::string>& arguments_;
};

class NoDialogs final : public Dialogs {
 public:
  std::optional<std::filesystem::path> open_file(const FileFilter&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> save_file(
      const FileFilter&, const std::string&, const std::optional<std::filesystem::path>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> pick_folder(
      const std::optional<std::filesystem::path>&) override {
    return std::nullopt;
  }
};

class InlineExecutor final : public Executor {
 public:
  void run_blocking(std::function<CommandResult()> job,
                    std::function<void(CommandResult)> done) override {
    done(job());
  }
};

}  // namespace

void use_test_update_server(updates::UpdaterConfig& config) {
  if (const char* origin = std::getenv("NUVRA_TEST_UPDATE_ORIGIN")) config.origin = origin;
  if (const char* key = std::getenv("NUVRA_TEST_UPDATE_KEY")) config.trust_key = key;
  if (const char* ca = std::getenv("NUVRA_TEST_UPDATE_CA")) config.ca_file = ca;
}

int run_test_commands(const TestHooks& hooks, AppState& state, updates::Updater& updater,
                      const std::vector<std::string>& arguments) {
  PrintedEvents events(arguments);
  NoDialogs dialogs;
  InlineExecutor executor;
  RecordedExit application;
  CommandTable table(HostContext{state, events, dialogs, updater, application}, executor);
  for (const std::string& name : hooks.commands) {
    table.dispatch(name, Json::object(), [&](CommandResult result) {
      write_line(answer_line(name, result), arguments, true);
    });
    if (application.status_) return *application.status_;
  }
  return 0;
}

TestHooks read_test_hooks(const std::vector<std::string>& arguments) {
  TestHooks hooks;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--automation") hooks.automation = true;
    if (i + 1 == arguments.size()) break;
    if (arguments[i] == "--nuvra-test-script") hooks.script_path = arguments[i + 1];
    if (arguments[i] == "--nuvra-test-snapshot") hooks.snapshot_path = arguments[i + 1];
    if (arguments[i] == "--nuvra-test-dialogs") hooks.dialogs_folder = arguments[i + 1];
    if (arguments[i] == "--nuvra-test-commands") {
      std::stringstream names(arguments[i + 1]);
      for (std::string name; std::getline(names, name, ',');) hooks.commands.push_back(name);
    }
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

std::expected<bool, std::string> ScriptedFileDialogs::print_page() {
  (void)answer({{"kind", "print"}});
  if (!view_) return std::unexpected(std::string(kNoPrinting));
  return print_view(view_, nullptr, folder_ / "printed.pdf");
}

std::optional<std::filesystem::path> ScriptedFileDialogs::open_file(const FileFilter& filter) {
  return answer({{"kind", "open"}, {"filter", filter.extension}});
}

std::optional<std::filesystem::path> ScriptedFileDialogs::save_file(
    const FileFilter& filter, const std::string& suggested_name,
    const std::optional<std::filesystem::path>& folder) {
  return answer({{"kind", "save"},
                 {"filter", filter.extension},
                 {"suggested", suggested_name},
                 {"start", folder ? Json(folder->string()) : Json(nullptr)}});
}

std::optional<std::filesystem::path> ScriptedFileDialogs::pick_folder(
    const std::optional<std::filesystem::path>& start) {
  return answer({{"kind", "folder"}, {"start", start ? Json(start->string()) : Json(nullptr)}});
}

void install_test_hooks(Shell& shell, const TestHooks& hooks,
                        const std::vector<std::string>& arguments) {
  if (std::getenv("NUVRA_TEST_COMMAND_LOG")) {
    shell.commands().observe([arguments](const std::string& name, const CommandResult& result) {
      write_line(answer_line(name, result), arguments, false);
    });
  }
  g_unix_signal_add(
      SIGUSR2,
      +[](gpointer data) -> gboolean {
        if (GtkWindow* window = static_cast<Shell*>(data)->window()) gtk_window_close(window);
        return G_SOURCE_CONTINUE;
      },
      &shell);
  if (hooks.script_path.empty()) return;
  g_signal_connect(
      shell.web_view(), "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
        std::fprintf(stderr, "load failed: %s: %s\n", uri, error->message);
        return FALSE;
      }),
      nullptr);
  auto* state = new HookState{&shell, hooks};  // lives as long as the process
  g_signal_connect(shell.web_view(), "load-changed", G_CALLBACK(on_load), state);
}

}  // namespace nuvra::host::shell
