// The page's commands: their names, where they run, how their arguments are read.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/app_state.hpp"
#include "app/host_services.hpp"
#include "updates/updater.hpp"

namespace nuvra::host {

// E commands run to their end on the event loop; B commands hand their work to a worker.
enum class Runs { OnEventLoop, OnWorker };

struct HostContext {
  AppState& state;
  EventSink& events;
  Dialogs& dialogs;
  updates::Updater& updater;
  Application& application;
};

class CommandTable {
 public:
  using Body = std::function<CommandResult(HostContext&, const Json& args)>;
  // A worker command whose first part must happen on the dispatching side, before the work is
  // queued: it gives the work, or a rejection.
  using Job = std::function<CommandResult()>;
  using Prepare = std::function<std::expected<Job, std::string>(HostContext&, const Json& args)>;

  CommandTable(HostContext context, Executor& executor);

  // Reads the arguments and runs the command; `reply` gets the value or the rejection text.
  // E commands reply before dispatch returns; B commands reply from the executor.
  void dispatch(const std::string& name, const Json& args,
                std::function<void(CommandResult)> reply);

  bool has(const std::string& name) const { return commands_.contains(name); }

  // A program file dropped on the window opens on a worker, like one chosen in the open dialog;
  // the page hears of it as the event "nuvra-file-dropped": the document, or {"error": text}.
  void open_dropped_file(const std::filesystem::path& path);

  // A lesson pack dropped on the window: the page hears of it as "nuvra-lesson-dropped" with its
  // path, and opens it as it opens one chosen in the dialog.
  void open_dropped_lesson(const std::filesystem::path& path);

  // The page's process ended. Its run, if one goes on, is stopped as stop_program stops it, and
  // its place is free at once for the page that comes back.
  void page_lost();

  // Test builds: sees every answer as it is given.
  using Observer = std::function<void(const std::string& name, const CommandResult& result)>;
  void observe(Observer observer) { observer_ = std::move(observer); }

 private:
  struct Command {
    Runs runs;
    Body body;
    Prepare prepare;  // set instead of `body` for prepared worker commands
  };
  void add(const std::string& name, Runs runs, Body body) {
    commands_[name] = {runs, std::move(body), {}};
  }
  void add_prepared(const std::string& name, Prepare prepare) {
    commands_[name] = {Runs::OnWorker, {}, std::move(prepare)};
  }
  void add_file_commands();
  void add_run_commands();
  void add_watched_run_commands();
  void add_recovery_commands();
  void add_session_commands();
  void add_update_commands();
  void add_lesson_commands();
  void add_history_commands();
  void add_print_commands();
  void add_class_commands();

  HostContext context_;
  Executor& executor_;
  std::map<std::string, Command> commands_;
  Observer observer_;
};

}  // namespace nuvra::host
