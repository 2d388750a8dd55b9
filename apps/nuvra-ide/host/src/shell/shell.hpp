// The window: a GTK window with one web view showing the page from the program's resources,
// the bridge between the page and the command table, and the close request.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "bridge/page_bridge.hpp"
#include "commands/command_table.hpp"
#include "shell/gtk_services.hpp"
#include "shell/resting_caret.hpp"

namespace nuvra::host::shell {

struct ShellOptions {
  std::filesystem::path data_dir;  // the web view keeps the page's local storage below it
  bool gpu = true;                 // without one, the page is drawn without compositing layers
  bool allow_automation = false;   // test builds only: a WebDriver session may drive the window
  Dialogs* dialogs = nullptr;      // test builds only: answers in place of the native dialogs
};

class Shell final : public Application {
 public:
  Shell(AppState& state, updates::Updater& updater, const ShellOptions& options);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Shows the window and runs the event loop until the window is destroyed.
  void run();

  // Ends the program without asking the page, once the current command has answered.
  void exit(int status) override;

  WebKitWebView* web_view() const { return view_; }
  GtkWindow* window() const { return window_; }
  CommandTable& commands() { return *commands_; }

  // The close request goes to the page, which acknowledges it. A page that has not acknowledged
  // a request within this time lets the next request close the window anyway.
  static constexpr gint64 kUnansweredCloseMicroseconds = gint64{5} * G_USEC_PER_SEC;

  // How long a closing window waits for the page's process to answer.
  static constexpr guint kPageSettleMilliseconds = 500;
  // How long the closed window waits for the web engine's processes to end in order.
  static constexpr gint64 kEngineEndMicroseconds = gint64{2} * G_USEC_PER_SEC;
  static constexpr std::string_view kEngineProgramPrefix = "WebKit";
  // A page whose process ends twice within this time is not loaded a third time.
  static constexpr gint64 kPageReloadWindowMicroseconds = gint64{60} * G_USEC_PER_SEC;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                             gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static void on_page_request(WebKitURISchemeRequest* request, gpointer self);
  static void serve_page_file(WebKitURISchemeRequest* request, const std::string& path);

  // The window's life, in order; a lost page may come back (Showing to Loading) or be given up
  // for a plain message (PageGone).
  enum class Life {
    Loading,   // the page's one navigation is under way
    Showing,   // the page is there: the web view never navigates again
    PageGone,  // a plain message stands where the page was
    Closing,   // the window goes once the page's process has answered
    Closed,
  };

  // The constructor's steps, in order.
  void make_web_context(const ShellOptions& options);
  void make_content_manager();
  void make_web_view(const ShellOptions& options);
  void make_window();
  void connect_commands(updates::Updater& updater, const ShellOptions& options);
  void on_shell_request(bridge::ShellRequest request);

  void destroy_window();
  void load_page();
  void show_page_lost();
  void end_web_processes();

  AppState& state_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<bridge::PageEvents> events_;
  std::unique_ptr<NativeDialogs> native_dialogs_;
  std::unique_ptr<RestingCaret> resting_caret_;
  GlibExecutor executor_;
  std::unique_ptr<CommandTable> commands_;
  std::unique_ptr<bridge::PageBridge> bridge_;
  Life life_ = Life::Loading;
  guint closing_timeout_ = 0;
  gint64 close_requested_at_ =
      0;                     // monotonic microseconds; 0 when none is pending or the page took it
  gint64 page_lost_at_ = 0;  // when the page's process last ended under it
  std::filesystem::path recovery_file_;
};

}  // namespace nuvra::host::shell
