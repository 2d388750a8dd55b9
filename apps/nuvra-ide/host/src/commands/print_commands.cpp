// Printing the page as the window shows it: the page puts its printed sheet in place first, and
// takes it away once this has answered.
#include "commands/command_table.hpp"

namespace nuvra::host {

void CommandTable::add_print_commands() {
  // The dialog waits for the person, so this waits on a worker: true once printed, false when
  // cancelled.
  add("print_page", Runs::OnWorker, [](HostContext& host, const Json&) -> CommandResult {
    auto printed = host.dialogs.print_page();
    if (!printed) return std::unexpected(printed.error());
    return Json(*printed);
  });
}

}  // namespace nuvra::host
