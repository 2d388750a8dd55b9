// nuvra-ide: the IDE program. Start-up order: the updater's installer copy, the display, the
// set-up step (data folder, recent list, start-up documents), then the window until it is closed.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/command_line.hpp"
#include "app/config.hpp"
#include "app/startup.hpp"
#include "nuvra/files/data_folder.hpp"
#include "platform/program_files.hpp"
#include "platform/rendering.hpp"
#include "shell/shell.hpp"
#include "updates/installer.hpp"
#ifdef NUVRA_TEST_HOOKS
#include "shell/test_hooks.hpp"
#endif

namespace {

// A test build may say it is the next version, for the updater's end-to-end test.
#ifdef NUVRA_IDE_VERSION
constexpr std::string_view kBuildVersion = NUVRA_IDE_VERSION;
#else
constexpr std::string_view kBuildVersion = nuvra::host::config::kVersion;
#endif

constexpr int kExitCouldNotStart = 101;
constexpr int kExitUsage = 2;

int could_not_start(const std::string& reason) {
  std::fprintf(stderr, "%s could not start: %s\n",
               std::string(nuvra::host::config::kProductName).c_str(), reason.c_str());
  return kExitCouldNotStart;
}

nuvra::host::updates::UpdaterConfig built_in_updater_config() {
  namespace config = nuvra::host::config;
  nuvra::host::updates::UpdaterConfig updater;
  updater.origin = config::kUpdateOrigin;
  updater.trust_key = config::kUpdateTrustKey;
  updater.version = kBuildVersion;
  // Without a data folder nothing can be staged, and no plan is accepted.
  if (const auto user_data = nuvra::files::user_data_folder()) {
    updater.updates_folder = *user_data / std::string(config::kIdentifier) / "updates";
  }
#ifdef NUVRA_TEST_HOOKS
  nuvra::host::shell::use_test_update_server(updater);
#endif
  return updater;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  nuvra::host::updates::Updater updater{built_in_updater_config(), arguments, {}};

  // The installer copy of an update does its work and ends here, before anything is created.
  if (const auto status = nuvra::host::updates::run_as_installer_copy(arguments, updater.config))
    return *status;

#ifdef NUVRA_TEST_HOOKS
  const std::vector<std::string> test_switches = {
      "--automation"};  // the --nuvra-test-* ones pass anyway
#else
  const std::vector<std::string> test_switches;
#endif
  const nuvra::host::CommandLine command_line =
      nuvra::host::read_command_line(arguments, kBuildVersion, test_switches);
  switch (command_line.action) {
    case nuvra::host::CommandLine::Action::PrintHelp:
    case nuvra::host::CommandLine::Action::PrintVersion:
      std::fputs(command_line.text.c_str(), stdout);
      return 0;
    case nuvra::host::CommandLine::Action::Refuse:
      std::fputs(command_line.text.c_str(), stderr);
      return kExitUsage;
    case nuvra::host::CommandLine::Action::Start:
      break;
  }

  // While this program runs, an installer waits before it replaces the program file.
  nuvra::host::platform::hold_program_lock(updater.config.running_program);

#ifdef NUVRA_TEST_HOOKS
  const auto hooks = nuvra::host::shell::read_test_hooks(arguments);
  if (!hooks.commands.empty()) {
    const auto data_home = nuvra::files::user_data_folder();
    if (!data_home) return could_not_start(data_home.error());
    nuvra::host::AppState state;
    nuvra::host::set_up(state, *data_home / std::string(nuvra::host::config::kIdentifier),
                        arguments);
    const int status = nuvra::host::shell::run_test_commands(hooks, state, updater, arguments);
    std::fflush(nullptr);
    std::_Exit(status);
  }
#endif

  // The window belongs to the desktop entry of the same name: the dock groups it there and
  // shows the program's icon.
  g_set_prgname(std::string(nuvra::host::config::kIdentifier).c_str());

  const bool gpu = nuvra::host::platform::choose_web_renderer();
  if (!gtk_init_check(&argc, &argv)) return could_not_start("no display can be opened");
  gdk_set_program_class(
      std::string(nuvra::host::config::kIdentifier).c_str());  // after GTK set its own
  gtk_window_set_default_icon_name(std::string(nuvra::host::config::kIdentifier).c_str());

  const auto user_data = nuvra::files::user_data_folder();
  if (!user_data) return could_not_start(user_data.error());
  const std::filesystem::path data_dir = *user_data / std::string(nuvra::host::config::kIdentifier);

  nuvra::host::AppState state;
  nuvra::host::set_up(state, data_dir, arguments);

  nuvra::host::shell::ShellOptions options{.data_dir = data_dir, .gpu = gpu};
#ifdef NUVRA_TEST_HOOKS
  std::optional<nuvra::host::shell::ScriptedFileDialogs> scripted_dialogs;
  if (!hooks.dialogs_folder.empty())
    options.dialogs = &scripted_dialogs.emplace(hooks.dialogs_folder);
  options.allow_automation = hooks.automation;
#endif
  nuvra::host::shell::Shell shell(state, updater, options);
#ifdef NUVRA_TEST_HOOKS
  nuvra::host::shell::install_test_hooks(shell, hooks, arguments);
  if (scripted_dialogs) scripted_dialogs->print_from(shell.web_view());
#endif
  shell.run();
  state.snapshots.flush();  // the last run's snapshot may still be on its way to the disk
  // A worker may still be finishing a program or a file; end the process without tearing the
  // state down under it. Everything that must last is already on disk.
  std::fflush(nullptr);
  std::_Exit(0);
}
