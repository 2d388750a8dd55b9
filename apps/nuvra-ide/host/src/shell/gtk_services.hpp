// The host services on GTK: events evaluated in the web view, native dialogs on the main
// thread, and GLib's worker pool.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>

#include "app/host_services.hpp"

namespace nuvra::host::shell {

class WebViewEvents final : public EventSink {
 public:
  explicit WebViewEvents(WebKitWebView* view) : view_(view) {}
  bool emit(const std::string& event, const Json& payload) override;
  // After the window is gone, events have nowhere to go.
  void detach() { attached_ = false; }

 private:
  WebKitWebView* view_;
  std::atomic<bool> attached_{true};
};

class NativeDialogs final : public Dialogs {
 public:
  explicit NativeDialogs(GtkWindow* parent) : parent_(parent) {}
  std::optional<std::filesystem::path> open_file(const FileFilter& filter) override;
  std::optional<std::filesystem::path> save_file(const FileFilter& filter, const std::string& suggested_name,
                                                 const std::optional<std::filesystem::path>& folder) override;
  std::optional<std::filesystem::path> pick_folder(
      const std::optional<std::filesystem::path>& start) override;

 private:
  GtkWindow* parent_;
};

class GlibExecutor final : public Executor {
 public:
  void run_blocking(std::function<CommandResult()> job,
                    std::function<void(CommandResult)> done) override;
};

}  // namespace nuvra::host::shell
