#include "commands/command_table.hpp"

#include <exception>

#include "commands/arguments.hpp"

namespace nuvra::host {

CommandTable::CommandTable(HostContext context, Executor& executor)
    : context_(context), executor_(executor) {
  add_file_commands();
  add_run_commands();
  add_watched_run_commands();
  add_recovery_commands();
  add_session_commands();
  add_update_commands();
  add_lesson_commands();
  add_history_commands();
  add_print_commands();
  add_class_commands();
}

namespace {

// Every command part is shielded: an unexpected failure becomes a rejection and leaves the state
// as the member locks left it.
template <typename Part>
CommandResult shielded(const std::string& name, Part&& part) {
  try {
    return part();
  } catch (const ArgumentError& error) {
    return std::unexpected(std::string(error.what()));
  } catch (const std::exception& error) {
    return std::unexpected("command " + name + " ended abnormally: " + error.what());
  } catch (...) {
    return std::unexpected("command " + name + " ended abnormally");
  }
}

}  // namespace

void CommandTable::dispatch(const std::string& name, const Json& args,
                            std::function<void(CommandResult)> reply) {
  if (observer_) {
    reply = [observer = observer_, name, reply = std::move(reply)](CommandResult result) {
      observer(name, result);
      reply(std::move(result));
    };
  }
  const auto found = commands_.find(name);
  if (found == commands_.end()) {
    reply(std::unexpected("command " + name + " not found"));
    return;
  }
  const Command& command = found->second;
  if (command.prepare) {
    Job job;
    const CommandResult prepared = shielded(name, [&]() -> CommandResult {
      auto made = command.prepare(context_, args);
      if (!made) return std::unexpected(made.error());
      job = std::move(*made);
      return Json(nullptr);
    });
    if (!prepared) return reply(prepared);
    executor_.run_blocking([name, job = std::move(job)] { return shielded(name, job); },
                           std::move(reply));
    return;
  }
  auto run = [this, name, args, &command] {
    return shielded(name, [&] { return command.body(context_, args); });
  };
  if (command.runs == Runs::OnEventLoop) {
    reply(run());
  } else {
    executor_.run_blocking(std::move(run), std::move(reply));
  }
}

}  // namespace nuvra::host
