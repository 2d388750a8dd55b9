// The command table without a window: a recording event sink, scripted dialogs, a thread pool
// made of plain threads, and a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "commands/command_table.hpp"
#include "nuvra/testing/temp_folder.hpp"

namespace nuvra::host::testing {

namespace fs = std::filesystem;

class RecordingEvents final : public EventSink {
 public:
  bool emit(const std::string& event, const Json& payload) override {
    {
      std::lock_guard lock(mutex_);
      events_.emplace_back(event, payload);
      changed_.notify_all();
    }
    if (received) received(event, payload);
    return !failing;
  }
  // Waits until `count` events have arrived; gives the last.
  std::pair<std::string, Json> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= count; });
    return events_.size() >= count ? events_[count - 1] : std::pair<std::string, Json>{};
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  std::atomic<bool> failing{false};
  // What the page does with each event it received, on the sender's thread; set before any is sent.
  std::function<void(const std::string& event, const Json& payload)> received;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> events_;
};

// A person at the dialogs: answers are queued by the test; an empty answer is a cancel.
class ScriptedDialogs final : public Dialogs {
 public:
  std::deque<std::optional<fs::path>> answers;
  std::vector<std::string> suggested_names;
  std::vector<FileFilter> filters;
  std::vector<std::optional<fs::path>> starts;

  std::optional<fs::path> open_file(const FileFilter& filter) override {
    filters.push_back(filter);
    return next();
  }
  std::optional<fs::path> save_file(const FileFilter& filter, const std::string& suggested,
                                    const std::optional<fs::path>& folder) override {
    filters.push_back(filter);
    suggested_names.push_back(suggested);
    starts.push_back(folder);
    return next();
  }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>& start) override {
    starts.push_back(start);
    return next();
  }

 private:
  std::optional<fs::path> next() {
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Each job on a thread of its own. While held, jobs wait as they would for a busy pool.
class ThreadExecutor final : public Executor {
 public:
  ~ThreadExecutor() override {
    release();
    for (std::thread& t : threads_) t.join();
  }
  void run_blocking(std::function<CommandResult()> job,
                    std::function<void(CommandResult)> done) override {
    threads_.emplace_back([this, job = std::move(job), done = std::move(done)] {
      {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return !held_; });
      }
      done(job());
    });
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::vector<std::thread> threads_;
};

class HostTest : public nuvra::testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    if (auto dir = lock_member(state_.data_dir)) **dir = root_ / "data";
    // As the page does: each moment of a watched run is taken as it arrives, unless a test
    // plays a page that is busy.
    events_.received = [this](const std::string& event, const Json& payload) {
      if (event == "nuvra-trace" && page_takes_moments) {
        call("trace_taken", {{"runId", payload["run_id"]}, {"seq", payload.value("seq", Json(0))}});
      }
    };
  }

  // Calls a command and waits for its answer.
  CommandResult call(const std::string& name, Json args = Json::object()) {
    return start(name, std::move(args)).get();
  }
  // Calls a command without waiting (a run that will ask questions).
  std::future<CommandResult> start(const std::string& name, Json args = Json::object()) {
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto future = promise->get_future();
    table_.dispatch(name, args, [promise](CommandResult r) { promise->set_value(std::move(r)); });
    return future;
  }

  std::atomic<bool> page_takes_moments{true};
  AppState state_;
  RecordingEvents events_;
  ScriptedDialogs dialogs_;
  updates::Updater updater_;
  RecordedExit application_;
  ThreadExecutor executor_;
  CommandTable table_{HostContext{state_, events_, dialogs_, updater_, application_}, executor_};
};

}  // namespace nuvra::host::testing
