// Test builds only: run a script in the page, print its result, save a snapshot, then ask the
// window to close as a person would. Never compiled into the program people run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace nuvra::host::shell {

struct TestHooks {
  std::string script_path;            // --nuvra-test-script FILE: the body of an async function
  std::string snapshot_path;          // --nuvra-test-snapshot FILE.png
  std::string dialogs_folder;         // --nuvra-test-dialogs DIR: dialogs answered from DIR/answer
  bool automation = false;            // --automation: a WebDriver session may drive the window
  std::vector<std::string> commands;  // --nuvra-test-commands a,b,c: run these, no window
};

TestHooks read_test_hooks(const std::vector<std::string>& arguments);

// Dialogs a test answers: each answers the path last written to DIR/answer (empty: cancel) and
// appends what it was asked to DIR/asked.jsonl.
class ScriptedFileDialogs final : public Dialogs {
 public:
  explicit ScriptedFileDialogs(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::optional<std::filesystem::path> open_file(const FileFilter& filter) override;
  std::optional<std::filesystem::path> save_file(
      const FileFilter& filter, const std::string& suggested_name,
      const std::optional<std::filesystem::path>& folder) override;
  std::optional<std::filesystem::path> pick_folder(
      const std::optional<std::filesystem::path>& start) override;
  // Prints the window's page as DIR/printed.pdf, with no dialog.
  std::expected<bool, std::string> print_page() override;
  void print_from(WebKitWebView* view) { view_ = view; }

 private:
  std::optional<std::filesystem::path> answer(const Json& asked);
  std::filesystem::path folder_;
  WebKitWebView* view_ = nullptr;
};

// The script and snapshot hooks, SIGUSR2 as a person's close request, and the command log.
void install_test_hooks(Shell& shell, const TestHooks& hooks,
                        const std::vector<std::string>& arguments);

// The update server, its key and its certificate authority of a test, from NUVRA_TEST_UPDATE_*.
void use_test_update_server(updates::UpdaterConfig& config);

// Runs the commands in order without a window, printing one JSON line per answer and per event
// (also appended to NUVRA_TEST_COMMAND_LOG). Gives the exit status.
int run_test_commands(const TestHooks& hooks, AppState& state, updates::Updater& updater,
                      const std::vector<std::string>& arguments);

}  // namespace nuvra::host::shell
