#include "shell/shell.hpp"

#include <libsoup/soup.h>

#include <algorithm>

#include "app/config.hpp"
#include "app/startup.hpp"
#include "bridge/page_script.hpp"
#include "nuvra/files/documents.hpp"
#include "nuvra/files/recovery.hpp"
#include "platform/processes.hpp"
#include "shell/page_resources.hpp"

namespace nuvra::host::shell {
namespace {

const std::string kPageOrigin =
    std::string(config::kPageScheme) + "://" + std::string(config::kPageHost);

}  // namespace

Shell::Shell(AppState& state, updates::Updater& updater, const ShellOptions& options)
    : state_(state), recovery_file_(own_recovery_file(state)) {
  make_web_context(options);
  make_content_manager();
  make_web_view(options);
  make_window();
  connect_commands(updater, options);
}

// A persistent data manager, so the page's local storage (its settings) survives restarts, and
// the page's own scheme.
void Shell::make_web_context(const ShellOptions& options) {
  const std::string web_data = (options.data_dir / "webview" / "data").string();
  const std::string web_cache = (options.data_dir / "webview" / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_automation_allowed(context_, options.allow_automation);
  // The page comes from memory: caches of documents and resources only cost memory.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (options.allow_automation) {
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  // Our scheme is secure and CORS-enabled (never "local": that breaks module scripts).
  const std::string scheme(config::kPageScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), on_page_request, this, nullptr);
}

// The page's side of the bridge, and the handler its messages come to.
void Shell::make_content_manager() {
  content_ = webkit_user_content_manager_new();
  webkit_user_content_manager_add_script(
      content_,
      webkit_user_script_new(bridge::kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  g_signal_connect(content_, "script-message-with-reply-received::nuvra", G_CALLBACK(on_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "nuvra",
                                                                         nullptr);
}

void Shell::make_web_view(const ShellOptions& options) {
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_,
      "is-controlled-by-automation", options.allow_automation ? TRUE : FALSE, nullptr));
  if (options.allow_automation) {
    // The driver ends its session by closing the view: no page is asked.
    g_signal_connect_swapped(view_, "close",
                             G_CALLBACK(+[](Shell* self) { self->destroy_window(); }), this);
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // The page has its own menus; the web view's (Reload, Back, Inspect) would only lose work.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The editor's menu, drawn by the page, pastes what other programs copied.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  if (!options.gpu) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

void Shell::make_window() {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(config::kWindowTitle).c_str());
  gtk_window_set_default_size(window_, config::kInitialWidth, config::kInitialHeight);
  GdkGeometry minimum{};
  minimum.min_width = config::kMinimumWidth;
  minimum.min_height = config::kMinimumHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, TRUE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

// The command table with the window's services, and the bridge from the page to it.
void Shell::connect_commands(updates::Updater& updater, const ShellOptions& options) {
  events_ =
      std::make_unique<bridge::PageEvents>(run_on_main_loop, [this](const std::string& script) {
        webkit_web_view_evaluate_javascript(view_, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
      });
  native_dialogs_ = std::make_unique<NativeDialogs>(window_, view_);
  resting_caret_ = std::make_unique<RestingCaret>(GTK_WIDGET(view_));
  Dialogs& dialogs = options.dialogs ? *options.dialogs : *native_dialogs_;
  commands_ = std::make_unique<CommandTable>(HostContext{state_, *events_, dialogs, updater, *this},
                                             executor_);
  bridge_ = std::make_unique<bridge::PageBridge>(
      *commands_, [this](bridge::ShellRequest request) { on_shell_request(request); },
      // The whole page is drawn larger: its layout sees a narrower window, as on a small screen.
      [this](double level) { webkit_web_view_set_zoom_level(view_, level); });
}

void Shell::on_shell_request(bridge::ShellRequest request) {
  switch (request) {
    case bridge::ShellRequest::DestroyWindow:
      destroy_window();
      break;
    case bridge::ShellRequest::AcknowledgeClose:
      close_requested_at_ = 0;
      break;
  }
}

Shell::~Shell() {
  g_clear_object(&content_);
  g_clear_object(&context_);
}

void Shell::run() {
  load_page();
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_main();
  end_web_processes();
}

// The web engine's processes write what the page stored (its settings) lazily. Releasing the
// engine lets them end in order, which takes a few hundred milliseconds; the program waits for
// that, within a bound, instead of cutting them off.
void Shell::end_web_processes() {
  const std::vector<platform::ProcessId> engine = platform::child_processes(kEngineProgramPrefix);
  g_clear_object(&content_);
  g_clear_object(&context_);
  const gint64 until = g_get_monotonic_time() + kEngineEndMicroseconds;
  const auto running = [&engine] {
    return std::ranges::any_of(
        engine, [](platform::ProcessId process) { return platform::is_running(process); });
  };
  while (running() && g_get_monotonic_time() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(5000);
  }
}

void Shell::load_page() {
  life_ = Life::Loading;  // the one navigation the page may have
  webkit_web_view_load_uri(view_, (kPageOrigin + "/" + std::string(config::kPageEntry)).c_str());
}

// The page's process ended under it (a crash, or killed). Its run, which no page is left to
// stop, is stopped. The page comes back and restores the child's tabs from the recovery file; a
// second end within a minute would only loop, so a plain message says where the work is kept.
void Shell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                      gpointer data) {
  auto* self = static_cast<Shell*>(data);
  self->commands_->page_lost();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || self->life_ == Life::PageGone ||
      self->life_ == Life::Closing || self->life_ == Life::Closed) {
    return;
  }
  const gint64 now = g_get_monotonic_time();
  const bool again =
      self->page_lost_at_ != 0 && now - self->page_lost_at_ < kPageReloadWindowMicroseconds;
  self->page_lost_at_ = now;
  if (again) {
    self->show_page_lost();
  } else {
    self->load_page();
  }
}

void Shell::show_page_lost() {
  if (life_ == Life::PageGone) return;
  life_ = Life::PageGone;
  const std::string file = recovery_file_.string();
  const std::string text = "Sahypa ýene ýapyldy. Ýazan zatlaryň şu faýlda saklanýar:\n" + file +
                           "\n\nThe page stopped again. What you typed is kept in:\n" + file;
  g_object_ref(view_);  // kept for the close, out of the window
  gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_margin_start(label, 32);
  gtk_widget_set_margin_end(label, 32);
  gtk_container_add(GTK_CONTAINER(window_), label);
  gtk_widget_show(label);
}

void Shell::exit(int) {
  g_idle_add(
      +[](gpointer self) -> gboolean {
        static_cast<Shell*>(self)->destroy_window();
        return G_SOURCE_REMOVE;
      },
      this);
}

// What the page did last (storing a setting) is on its way from the page's process to the one
// that writes it. One round trip to the page's process lets it leave before the window goes;
// a page that does not answer in time does not hold the window.
void Shell::destroy_window() {
  if (life_ == Life::Closing || life_ == Life::Closed) return;
  life_ = Life::Closing;
  const auto destroy = +[](gpointer data) -> gboolean {
    auto* self = static_cast<Shell*>(data);
    if (self->life_ != Life::Closed) gtk_widget_destroy(GTK_WIDGET(self->window_));
    return G_SOURCE_REMOVE;
  };
  closing_timeout_ = g_timeout_add(kPageSettleMilliseconds, destroy, this);
  webkit_web_view_evaluate_javascript(
      view_, "0", -1, nullptr, nullptr, nullptr,
      +[](GObject*, GAsyncResult*, gpointer data) {
        auto* self = static_cast<Shell*>(data);
        if (self->life_ == Life::Closed) return;
        g_source_remove(self->closing_timeout_);
        gtk_widget_destroy(GTK_WIDGET(self->window_));
      },
      this);
}

// The window's close button asks the page, which settles unsaved tabs and then destroys the
// window. A page that never answers must not trap the child: a second request after a while
// closes the window.
gboolean Shell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  if (self->life_ == Life::PageGone) return FALSE;  // no page to ask
  const gint64 now = g_get_monotonic_time();
  if (self->close_requested_at_ != 0 &&
      now - self->close_requested_at_ > kUnansweredCloseMicroseconds) {
    return FALSE;  // let it close
  }
  if (self->close_requested_at_ == 0)
    self->close_requested_at_ = now;  // until the page acknowledges it
  self->events_->emit("nuvra-close-requested", Json::object());
  return TRUE;
}

void Shell::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  self->events_->detach();
  self->resting_caret_.reset();  // while the view is still there
  self->life_ = Life::Closed;
  self->window_ = nullptr;
  gtk_main_quit();
}

gboolean Shell::on_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const std::string message = text ? text : "";
  g_free(text);

  // Answered later for worker commands: keep the reply and the script context of the message.
  webkit_script_message_reply_ref(reply);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  self->bridge_->receive(message, [reply, context](const std::string& body) {
    // Called on the main loop: the executor hands worker results back there.
    JSCValue* answer = jsc_value_new_string(context, body.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    g_object_unref(context);
    webkit_script_message_reply_unref(reply);
  });
  return TRUE;
}

// A WebDriver session drives the window's own view, under the program's own name.
void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::kProgramFile).c_str());
  webkit_application_info_set_version(info, 0, 4, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect_swapped(session, "create-web-view",
                           G_CALLBACK(+[](Shell* self) -> WebKitWebView* { return self->view_; }),
                           data);
}

// The page is loaded once and never left: no reload, no other address, no new window, whatever
// asks for it (a key, a script, a dropped link). A program file dropped on the window, which the
// web view would show in place of the page, opens as a tab instead, and a lesson pack as a lesson.
gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool first_load =
      self->life_ == Life::Loading && g_str_has_prefix(uri, (kPageOrigin + "/").c_str());
  if (first_load) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (self->life_ == Life::Showing && g_str_has_prefix(uri, "file://")) {
    if (gchar* path = g_filename_from_uri(uri, nullptr, nullptr)) {
      if (files::is_source_path(path))
        self->commands_->open_dropped_file(path);
      else if (is_lesson_path(path))
        self->commands_->open_dropped_lesson(path);
      g_free(path);
    }
  }
  return TRUE;
}

void Shell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<Shell*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && self->life_ == Life::Loading) self->life_ = Life::Showing;
}

// Serves a page file with its content type, as the response's type and as a header, and the
// security policy header.
void Shell::on_page_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string prefix = kPageOrigin + "/";
  std::string path;
  if (uri.starts_with(prefix)) {
    path = uri.substr(prefix.size() - 1);
    path = path.substr(0, path.find_first_of("?#"));
  }
  serve_page_file(request, path);
}

void Shell::serve_page_file(WebKitURISchemeRequest* request, const std::string& path) {
  const std::optional<PageFile> file = path.empty() ? std::nullopt : find_page_file(path);
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(file->bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(file->bytes)));
  webkit_uri_scheme_response_set_content_type(response, file->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", file->content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(config::kContentSecurityPolicy).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(file->bytes);
}

}  // namespace nuvra::host::shell
