// The host services on GTK: native dialogs on the main thread and GLib's worker pool. Events go
// through the bridge (bridge/page_bridge.hpp).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "app/host_services.hpp"

namespace nuvra::host::shell {

// Runs `work` on the main loop, from any thread.
void run_on_main_loop(std::function<void()> work);

// Prints the view's page: through the system's print dialog, or with `pdf` straight into that
// file. Waits on this (worker) thread until it is printed or cancelled.
std::expected<bool, std::string> print_view(WebKitWebView* view, GtkWindow* parent,
                                            const std::optional<std::filesystem::path>& pdf);

class NativeDialogs final : public Dialogs {
 public:
  NativeDialogs(GtkWindow* parent, WebKitWebView* view) : parent_(parent), view_(view) {}
  std::optional<std::filesystem::path> open_file(const FileFilter& filter) override;
  std::optional<std::filesystem::path> save_file(
      const FileFilter& filter, const std::string& suggested_name,
      const std::optional<std::filesystem::path>& folder) override;
  std::optional<std::filesystem::path> pick_folder(
      const std::optional<std::filesystem::path>& start) override;
  std::expected<bool, std::string> print_page() override {
    return print_view(view_, parent_, std::nullopt);
  }

 private:
  GtkWindow* parent_;
  WebKitWebView* view_;
};

class GlibExecutor final : public Executor {
 public:
  void run_blocking(std::function<CommandResult()> job,
                    std::function<void(CommandResult)> done) override;
};

}  // namespace nuvra::host::shell
