// What the page's runs share, plain or watched: the IDE's budgets, the texts of their refusals,
// the questions asked through the page, and the registration of the one active run.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/host_services.hpp"
#include "commands/command_table.hpp"
#include "history/snapshots.hpp"
#include "nuvra/core/input.hpp"
#include "nuvra/core/observer.hpp"
#include "nuvra/core/vm.hpp"

namespace nuvra::host::runs {

inline constexpr RunLimits kRunLimitsIde{
    .max_instructions = 5'000'000,
    .max_output_bytes = 262'144,
    .max_segments = 10'000,
    .timeout = std::chrono::seconds(5),
};
inline constexpr std::uint64_t kMaxAnswerBytes = 65'536;
inline constexpr auto kInputRecheck = std::chrono::milliseconds(50);

inline constexpr const char* kAlreadyRunning = "Bir programma eýýäm işleýär.";
inline constexpr const char* kNoRunningProgram = "Işleýän programma ýok.";
inline constexpr const char* kAlreadyStopped = "Bu programma eýýäm duruzyldy.";
inline constexpr const char* kAnswerTooLarge = "Jogap 64 KiB çäginden uly.";
inline constexpr const char* kInputStateInvalid = "Giriş ýagdaýy nädogry.";
inline constexpr const char* kQuestionClosed = "Bu giriş soragy eýýäm ýapyldy.";

inline std::unexpected<std::string> failure(std::string text) {
  return std::unexpected(std::move(text));
}

// Asks the page: one "nuvra-input" event per question, then waits for submit_input or a stop.
// The answers are kept: a run started again from its beginning (going back a step) is given
// them in turn, and the child is asked only past them.
class HostInputProvider final : public InputProvider {
 public:
  HostInputProvider(EventSink& events, std::string run_id, std::shared_ptr<InputSlot> slot)
      : events_(events), run_id_(std::move(run_id)), slot_(std::move(slot)) {}

  void replay() { next_ = 0; }

  std::expected<std::string, InputError> request_input(const InputRequest& request,
                                                       const std::atomic<bool>& cancel) override {
    if (cancel.load()) return std::unexpected(InputError::Cancelled);
    if (next_ < answers_.size()) return answers_[next_++];
    auto answer = ask(request, cancel);
    if (answer) {
      answers_.push_back(*answer);
      ++next_;
    }
    return answer;
  }

 private:
  std::expected<std::string, InputError> ask(const InputRequest& request,
                                             const std::atomic<bool>& cancel) {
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

  EventSink& events_;
  std::string run_id_;
  std::shared_ptr<InputSlot> slot_;
  std::uint64_t requests_ = 0;
  std::vector<std::string> answers_;  // every answer of the run, in order
  std::size_t next_ = 0;              // the next to give again
};

// Clears the active run when the run ends, or when its job is dropped without running.
class RunRegistration {
 public:
  RunRegistration(AppState& state, std::string run_id)
      : state_(state), run_id_(std::move(run_id)) {}
  RunRegistration(const RunRegistration&) = delete;
  RunRegistration& operator=(const RunRegistration&) = delete;
  ~RunRegistration() { clear(); }

  void clear() {
    if (std::exchange(cleared_, true)) return;
    if (auto active = lock_member(state_.active_run);
        active && **active && (**active)->run_id == run_id_) {
      (*active)->reset();
    }
  }

 private:
  AppState& state_;
  std::string run_id_;
  bool cleared_ = false;
};

// The run lane, held while a program runs (see RunLane).
class LaneHold {
 public:
  explicit LaneHold(RunLane& lane) : lane_(lane) {
    auto taken = lock_member(lane_.taken);
    if (!taken) return;
    lane_.freed.wait(taken->lock(), [&taken] { return !**taken; });
    **taken = held_ = true;
  }
  LaneHold(const LaneHold&) = delete;
  LaneHold& operator=(const LaneHold&) = delete;
  ~LaneHold() {
    if (!held_) return;
    if (auto taken = lock_member(lane_.taken)) **taken = false;
    lane_.freed.notify_all();
  }
  bool held() const { return held_; }

 private:
  RunLane& lane_;
  bool held_ = false;
};

// Sets the run's cancel flag and wakes whatever it waits on: a question, or a pause.
inline void stop_run(const ActiveRun& run) {
  if (run.watch) {
    if (auto data = lock_member(run.watch->data)) (*data)->stopped = true;
  }
  run.cancel->store(true);
  run.slot->wake.notify_all();
  if (run.watch) run.watch->wake.notify_all();
}

// The one active run, made before its job is queued so that a stop sent right after the start
// always finds it; the registration clears it when the job ends or is dropped.
struct Registered {
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<InputSlot> slot;
  std::shared_ptr<RunRegistration> registration;
};
std::expected<Registered, std::string> register_run(HostContext& host, const std::string& run_id,
                                                    std::shared_ptr<WatchControl> watch = nullptr);

// Watches a run for the page. The run's answer carries the state it ended in, which no event
// may hold back.
class PageObserver : public RunObserver {
 public:
  virtual Json end_moment() const = 0;  // null when not one statement began
  // After the run ended: true when it ended to go back, and is to start again with `cancel`
  // cleared.
  virtual bool going_back(std::atomic<bool>& cancel) {
    (void)cancel;
    return false;
  }
};

// Makes `run_id` the one active run and gives the job that runs `source`, watched by the observer
// `watcher` makes when `watch` is given; with `snapshot`, the tab's snapshot is taken as it ends.
// The run is registered before its job is queued, so a stop sent right after the start always finds
// it, even while the job still waits for a worker.
using MakeWatcher = std::function<std::unique_ptr<PageObserver>()>;
std::expected<CommandTable::Job, std::string> prepare_run(
    HostContext& host, std::string source, const std::string& run_id,
    std::shared_ptr<WatchControl> watch = nullptr, MakeWatcher watcher = nullptr,
    std::optional<history::SnapshotFor> snapshot = std::nullopt);

}  // namespace nuvra::host::runs
