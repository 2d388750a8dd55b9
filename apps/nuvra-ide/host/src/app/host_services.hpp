// What the commands need from the window around them. The GTK shell implements these; the
// tests pass a recording event sink, scripted dialogs, a thread-based executor and an
// application that records its exit.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace nuvra::host {

using Json = nlohmann::ordered_json;
using CommandResult = std::expected<Json, std::string>;  // the value, or the rejection text

// Host-to-page events, to every listener of the window. Callable from any thread; false when
// the event could not be sent.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual bool emit(const std::string& event, const Json& payload) = 0;
};

struct FileFilter {
  std::string name;       // "Nuvra", "SVG"
  std::string extension;  // "zh", "svg"
};

// The system's file dialogs. Called from worker threads; each waits for the person's answer.
// None means cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::optional<std::filesystem::path> open_file(const FileFilter& filter) = 0;
  // Asks before replacing a file of exactly the name it returns. With `folder`, starts there.
  virtual std::optional<std::filesystem::path> save_file(
      const FileFilter& filter, const std::string& suggested_name,
      const std::optional<std::filesystem::path>& folder = std::nullopt) = 0;
  virtual std::optional<std::filesystem::path> pick_folder(
      const std::optional<std::filesystem::path>& start) = 0;
  // The system's print dialog for the page as the window shows it: true once it is printed,
  // false when the person cancelled, or why it could not be.
  virtual std::expected<bool, std::string> print_page() {
    return std::unexpected(std::string(kNoPrinting));
  }
  static constexpr const char* kNoPrinting = "Bu ýerde çap edip bolmaýar.";
};

// The program around the commands. `exit` asks it to end once the current command has answered.
class Application {
 public:
  virtual ~Application() = default;
  virtual void exit(int status) = 0;
};

// An application that keeps the status it was asked to exit with and goes on: what the tests
// and the test build's command runs stand in for the window with.
class RecordedExit final : public Application {
 public:
  void exit(int status) override { status_ = status; }
  std::optional<int> status_;
};

// Runs blocking work off the event loop and hands its result back to the caller's side.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void run_blocking(std::function<CommandResult()> job,
                            std::function<void(CommandResult)> done) = 0;
};

}  // namespace nuvra::host
