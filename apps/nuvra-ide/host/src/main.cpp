// nuvra-ide: the IDE program. Start-up order: the updater's hook, the display, the set-up
// step (data folder, recent list, start-up documents), then the window until it is closed.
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
#include "platform/data_folder.hpp"
#include "platform/rendering.hpp"
#include "shell/shell.hpp"
#include "updates/installer_hook.hpp"
#ifdef NUVRA_TEST_HOOKS
#include "shell/test_hooks.hpp"
#endif

namespace {

constexpr int kExitCouldNotStart = 101;
constexpr int kExitUsage = 2;

int could_not_start(const std::string& reason) {
  std::fprintf(stderr, "%s could not start: %s\n", std::string(nuvra::host::config::kProductName).c_str(),
               reason.c_str());
  return kExitCouldNotStart;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);

  // The installer copy of an update does its work and ends here, before anything is created.
  if (nuvra::host::updates::handled_as_installer_copy(arguments)) return 0;

#ifdef NUVRA_TEST_HOOKS
  const std::vector<std::string> test_switches = {"--automation"};
#else
  const std::vector<std::string> test_switches;
#endif
  const nuvra::host::CommandLine command_line = nuvra::host::read_command_line(arguments, test_switches);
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

  // The window belongs to the desktop entry of the same name: the dock groups it there and
  // shows the program's icon.
  g_set_prgname(std::string(nuvra::host::config::kIdentifier).c_str());

  const bool gpu = nuvra::host::platform::choose_web_renderer();
  if (!gtk_init_check(&argc, &argv)) return could_not_start("no display can be opened");
  gdk_set_program_class(std::string(nuvra::host::config::kIdentifier).c_str());  // after GTK set its own
  gtk_window_set_default_icon_name(std::string(nuvra::host::config::kIdentifier).c_str());

  const auto user_data = nuvra::host::platform::user_data_folder();
  if (!user_data) return could_not_start(user_data.error());
  const std::filesystem::path data_dir = *user_data / std::string(nuvra::host::config::kIdentifier);

  nuvra::host::AppState state;
  nuvra::host::set_up(state, data_dir, arguments);

  nuvra::host::shell::ShellOptions options{.data_dir = data_dir, .gpu = gpu};
#ifdef NUVRA_TEST_HOOKS
  const auto hooks = nuvra::host::shell::read_test_hooks(arguments);
  std::optional<nuvra::host::shell::ScriptedFileDialogs> scripted_dialogs;
  if (!hooks.dialogs_folder.empty()) options.dialogs = &scripted_dialogs.emplace(hooks.dialogs_folder);
  options.allow_automation = hooks.automation;
#endif
  nuvra::host::shell::Shell shell(state, options);
#ifdef NUVRA_TEST_HOOKS
  nuvra::host::shell::install_test_hooks(shell, hooks);
#endif
  shell.run();
  // A worker may still be finishing a program or a file; end the process without tearing the
  // state down under it. Everything that must last is already on disk.
  std::fflush(nullptr);
  std::_Exit(0);
}
