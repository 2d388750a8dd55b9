// Program runs with questions, stopping them, and the check while typing.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "commands/runs.hpp"
#include "nuvra/core/compiler.hpp"
#include "nuvra/core/json.hpp"
#include "nuvra/core/vm.hpp"

namespace nuvra::host {

using namespace runs;

std::expected<Registered, std::string> runs::register_run(HostContext& host,
                                                          const std::string& run_id,
                                                          std::shared_ptr<WatchControl> watch) {
  Registered registered{std::make_shared<std::atomic<bool>>(false), std::make_shared<InputSlot>(),
                        nullptr};
  {
    auto active = lock_member(host.state.active_run);
    if (!active) return std::unexpected(active.error());
    if (**active) return std::unexpected(kAlreadyRunning);
    **active = ActiveRun{run_id, registered.cancel, registered.slot, std::move(watch)};
  }
  registered.registration = std::make_shared<RunRegistration>(host.state, run_id);
  return registered;
}

std::expected<CommandTable::Job, std::string> runs::prepare_run(
    HostContext& host, std::string source, const std::string& run_id,
    std::shared_ptr<WatchControl> watch, MakeWatcher watcher,
    std::optional<history::SnapshotFor> snapshot) {
  auto registered = register_run(host, run_id, std::move(watch));
  if (!registered) return std::unexpected(registered.error());
  return [&host, source = std::move(source), run_id, cancel = registered->cancel,
          slot = registered->slot, registration = registered->registration,
          watcher = std::move(watcher), snapshot = std::move(snapshot)]() -> CommandResult {
    const LaneHold lane(host.state.run_lane);  // a run given up with its page may still be ending
    if (!lane.held()) return failure(kInternalStateError);
    HostInputProvider input(host.events, run_id, slot);
    const std::unique_ptr<PageObserver> observer = watcher ? watcher() : nullptr;
    RunResult result;
    do {
      input.replay();
      result = run_source(source, kRunLimitsIde, *cancel, input, observer.get());
    } while (observer && observer->going_back(*cancel));
    registration->clear();  // before the answer goes out, so the next run may start at once
    if (snapshot) history::record(host, *snapshot, source, history::outcome_of(result));
    Json answer = to_json(result);
    if (observer) answer["trace"] = observer->end_moment();
    return answer;
  };
}

// No page is left to stop the run or to hear its answer. Stopping it alone would keep its place
// until its thread has ended, and the page that comes back could find it taken: the place is
// freed here, and the next run waits in the run lane for this one to end.
void CommandTable::page_lost() {
  auto active = lock_member(context_.state.active_run);
  if (!active || !**active) return;
  stop_run(***active);
  (*active)->reset();
}

void CommandTable::add_run_commands() {
  add_prepared("run_program",
               [](HostContext& host, const Json& args) -> std::expected<Job, std::string> {
                 const Arguments read("run_program", args);
                 return prepare_run(host, read.text("source"), read.text("runId"), nullptr, nullptr,
                                    history::snapshot_for("run_program", args));
               });

  add("stop_program", Runs::OnEventLoop, [](HostContext& host, const Json& args) -> CommandResult {
    const std::string run_id = Arguments("stop_program", args).text("runId");
    auto active = lock_member(host.state.active_run);
    if (!active) return failure(active.error());
    if (**active && (**active)->run_id == run_id) stop_run(***active);
    return Json(nullptr);
  });

  add("submit_input", Runs::OnEventLoop, [](HostContext& host, const Json& args) -> CommandResult {
    const Arguments read("submit_input", args);
    const std::string run_id = read.text("runId");
    const std::uint64_t request_id = read.unsigned_integer("requestId");
    std::string value = read.text("value");
    auto active = lock_member(host.state.active_run);
    if (!active) return failure(active.error());
    if (!**active) return failure(kNoRunningProgram);
    const ActiveRun& run = ***active;
    if (run.run_id != run_id || run.cancel->load()) return failure(kAlreadyStopped);
    if (value.size() > kMaxAnswerBytes) return failure(kAnswerTooLarge);
    auto slot = lock_member(run.slot->data);
    if (!slot) return failure(kInputStateInvalid);
    if ((*slot)->state != InputSlot::State::Waiting || (*slot)->request_id != request_id) {
      return failure(kQuestionClosed);
    }
    (*slot)->answer = std::move(value);
    (*slot)->state = InputSlot::State::Answered;
    run.slot->wake.notify_all();
    return Json(nullptr);
  });

  add("check_program", Runs::OnWorker, [](HostContext&, const Json& args) -> CommandResult {
    const std::string source = Arguments("check_program", args).text("source");
    return to_json(check_source(source));
  });
}

}  // namespace nuvra::host
