#include "commands/command_table.hpp"

#include <exception>

#include "commands/arguments.hpp"

namespace nuvra::host {

CommandTable::CommandTable(HostContext context, Executor& executor)
    : context_(context), executor_(executor) {
  add_file_commands();
  add_run_commands();
}

void CommandTable::dispatch(const std::string& name, const Json& args,
                            std::function<void(CommandResult)> reply) {
  const auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply(std::unexpected("command " + name + " not found"));
    return;
  }
  const Command& command = found->second;
  // Every body is shielded: an unexpected failure becomes a rejection and leaves the state as
  // the member locks left it.
  auto run = [this, name, args, &command]() -> CommandResult {
    try {
      return command.body(context_, args);
    } catch (const ArgumentError& error) {
      return std::unexpected(std::string(error.what()));
    } catch (const std::exception& error) {
      return std::unexpected("command " + name + " ended abnormally: " + error.what());
    } catch (...) {
      return std::unexpected("command " + name + " ended abnormally");
    }
  };
  if (command.runs == Runs::OnEventLoop) {
    reply(run());
  } else {
    executor_.run_blocking(std::move(run), std::move(reply));
  }
}

}  // namespace nuvra::host
