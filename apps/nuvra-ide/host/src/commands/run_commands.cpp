// Program runs with questions, stopping them, and the check while typing.
#include <chrono>

#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "nuvra/core/compiler.hpp"
#include "nuvra/core/json.hpp"
#include "nuvra/core/vm.hpp"

namespace nuvra::host {
namespace {

constexpr RunLimits kRunLimitsIde{
    .max_instructions = 5'000'000,
    .max_output_bytes = 262'144,
    .max_segments = 10'000,
    .timeout = std::chrono::seconds(5),
};
constexpr std::uint64_t kMaxAnswerBytes = 65'536;
constexpr auto kInputRecheck = std::chrono::milliseconds(50);

constexpr const char* kAlreadyRunning = "Bir programma eýýäm işleýär.";
constexpr const char* kNoRunningProgram = "Işleýän programma ýok.";
constexpr const char* kAlreadyStopped = "Bu programma eýýäm duruzyldy.";
constexpr const char* kAnswerTooLarge = "Jogap 64 KiB çäginden uly.";
constexpr const char* kInputStateInvalid = "Giriş ýagdaýy nädogry.";
constexpr const char* kQuestionClosed = "Bu giriş soragy eýýäm ýapyldy.";

std::unexpected<std::string> failure(std::string text) { return std::unexpected(std::move(text)); }

// Asks the page: one "nuvra-input" event per question, then waits for submit_input or a stop.
class HostInputProvider final : public InputProvider {
 public:
  HostInputProvider(EventSink& events, std::string run_id, std::shared_ptr<InputSlot> slot)
      : events_(events), run_id_(std::move(run_id)), slot_(std::move(slot)) {}

  std::expected<std::string, InputError> request_input(const InputRequest& request,
                                                       const std::atomic<bool>& cancel) override {
    if (cancel.load()) return std::unexpected(InputError::Cancelled);
    std::uint64_t request_id = 0;
    {
      auto slot = lock_member(slot_->data);
      if (!slot) return std::unexpected(InputError::Unavailable);
      (*slot)->answer.clear();
      (*slot)->state = InputSlot::State::Waiting;
      request_id = ++requests_;
      (*slot)->request_id = request_id;
    }
    Json event;
    event["run_id"] = run_id_;
    event["request_id"] = request_id;
    event["prompt"] = request.prompt;
    event["stdout"] = request.output;
    if (!events_.emit("nuvra-input", event)) {
      if (auto slot = lock_member(slot_->data)) (*slot)->state = InputSlot::State::Idle;
      return std::unexpected(InputError::Unavailable);
    }
    auto slot = lock_member(slot_->data);
    if (!slot) return std::unexpected(InputError::Unavailable);
    for (;;) {
      if (cancel.load()) {
        (*slot)->state = InputSlot::State::Idle;
        return std::unexpected(InputError::Cancelled);
      }
      if ((*slot)->state == InputSlot::State::Answered) {
        (*slot)->state = InputSlot::State::Idle;
        return std::move((*slot)->answer);
      }
      slot_->wake.wait_for(slot->lock(), kInputRecheck);
    }
  }

 private:
  EventSink& events_;
  std::string run_id_;
  std::shared_ptr<InputSlot> slot_;
  std::uint64_t requests_ = 0;
};

// Clears the active run when the run ends, or when its job is dropped without running.
class RunRegistration {
 public:
  RunRegistration(AppState& state, std::string run_id) : state_(state), run_id_(std::move(run_id)) {}
  RunRegistration(const RunRegistration&) = delete;
  RunRegistration& operator=(const RunRegistration&) = delete;
  ~RunRegistration() { clear(); }

  void clear() {
    if (std::exchange(cleared_, true)) return;
    if (auto active = lock_member(state_.active_run); active && **active && (**active)->run_id == run_id_) {
      (*active)->reset();
    }
  }

 private:
  AppState& state_;
  std::string run_id_;
  bool cleared_ = false;
};

}  // namespace

void CommandTable::add_run_commands() {
  // The run is registered before its job is queued, so a stop sent right after the start always
  // finds it, even while the job still waits for a worker.
  add_prepared("run_program", [](HostContext& host, const Json& args) -> std::expected<Job, std::string> {
    const Arguments read("run_program", args);
    std::string source = read.text("source");
    std::string run_id = read.text("runId");
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto slot = std::make_shared<InputSlot>();
    {
      auto active = lock_member(host.state.active_run);
      if (!active) return std::unexpected(active.error());
      if (**active) return std::unexpected(kAlreadyRunning);
      **active = ActiveRun{run_id, cancel, slot};
    }
    auto registration = std::make_shared<RunRegistration>(host.state, run_id);
    return [&host, source = std::move(source), run_id, cancel, slot, registration]() -> CommandResult {
      HostInputProvider input(host.events, run_id, slot);
      RunResult result = run_source(source, kRunLimitsIde, *cancel, input);
      registration->clear();  // before the answer goes out, so the next run may start at once
      return to_json(result);
    };
  });

  add("stop_program", Runs::OnEventLoop, [](HostContext& host, const Json& args) -> CommandResult {
    const std::string run_id = Arguments("stop_program", args).text("runId");
    auto active = lock_member(host.state.active_run);
    if (!active) return failure(active.error());
    if (**active && (**active)->run_id == run_id) {
      (**active)->cancel->store(true);
      (**active)->slot->wake.notify_all();
    }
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
