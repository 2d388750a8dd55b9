// The bridge between the page and the host, without the window: what the page's script posts
// (a command call or a request to the shell), what it is answered, and the scripts that bring it
// events. A shell on any system carries these texts between its web view and this module.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "app/host_services.hpp"
#include "commands/command_table.hpp"

namespace nuvra::host::bridge {

// The page's requests to the window itself, answered with null.
enum class ShellRequest {
  DestroyWindow,     // the page has settled its tabs: the window may go
  AcknowledgeClose,  // the page took the close request and will answer it
};

struct CommandCall {
  std::string name;
  Json args;
};

// The page's scale, as the child zooms it: 1 is the page's own size.
struct ZoomRequest {
  double level;
};
inline constexpr double kMinZoom = 0.5;
inline constexpr double kMaxZoom = 3.0;

using PageMessage = std::variant<CommandCall, ShellRequest, ZoomRequest>;

// Nesting deeper than this in a message is refused: no command takes more than a few levels,
// and copying a deeper tree would exhaust the stack.
inline constexpr int kMaxMessageDepth = 64;

// Reads one message as the page's script posts it: {command, args}, {shell} or {shell: "zoom",
// level}. The error is the text the page is answered with.
std::expected<PageMessage, std::string> read_message(std::string_view text);

// The answer to one message, as the page's script reads it: {"value": ...} or {"error": text}.
std::string answer_text(const CommandResult& result);

// The script that hands one event to the page's listeners.
std::string event_script(std::string_view event, const Json& payload);

// Routes each message to the command table or to the shell. `answer` is called exactly once per
// message: at once, or later from the executor's side for worker commands (even after the
// window is gone, so the shell can release what it holds for the reply).
class PageBridge {
 public:
  using Answer = std::function<void(const std::string& text)>;
  PageBridge(CommandTable& commands, std::function<void(ShellRequest)> shell,
             std::function<void(double level)> zoom = {})
      : commands_(commands), shell_(std::move(shell)), zoom_(std::move(zoom)) {}

  void receive(std::string_view message, Answer answer);

 private:
  CommandTable& commands_;
  std::function<void(ShellRequest)> shell_;
  std::function<void(double level)> zoom_;
};

// Events for the page: from any thread, each becomes a script evaluated on the window's thread.
// `post` runs work on that thread; `evaluate` runs a script in the page.
class PageEvents final : public EventSink {
 public:
  using Post = std::function<void(std::function<void()> work)>;
  using Evaluate = std::function<void(const std::string& script)>;
  PageEvents(Post post, Evaluate evaluate)
      : post_(std::move(post)), evaluate_(std::move(evaluate)) {}

  bool emit(const std::string& event, const Json& payload) override;
  // After the window is gone, events have nowhere to go: emit says so, and events already on
  // their way are dropped.
  void detach() { attached_ = false; }

 private:
  Post post_;
  Evaluate evaluate_;
  std::atomic<bool> attached_{true};
};

}  // namespace nuvra::host::bridge
