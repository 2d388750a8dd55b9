#include "line_input.hpp"

#include <cstdio>

#include "nuvra/core/vm.hpp"
#include "terminal/terminal.hpp"

namespace nuvra::cli {
namespace {

// How often a wait for input looks at the cancel flag.
constexpr int kPollMilliseconds = 50;

}  // namespace

void LineInput::show_output_up_to(const std::string& output) {
  if (output.size() > shown_) {
    std::fwrite(output.data() + shown_, 1, output.size() - shown_, stdout);
    shown_ = output.size();
  }
  std::fflush(stdout);
}

bool LineInput::fill(const std::atomic<bool>& cancel, bool& cancelled) {
  for (;;) {
    if (cancel.load()) {
      cancelled = true;
      return false;
    }
    char chunk[65536];
    const terminal::InputRead read = terminal::read_input(chunk, kPollMilliseconds);
    if (read.kind == terminal::InputRead::end) return false;
    if (read.kind == terminal::InputRead::nothing_yet) continue;
    buffer_.append(chunk, read.bytes);
    return true;
  }
}

std::expected<std::string, InputError> LineInput::request_input(const InputRequest& request,
                                                                const std::atomic<bool>& cancel) {
  if (interactive_) {
    show_output_up_to(request.output);
    std::fwrite(request.prompt.data(), 1, request.prompt.size(), stdout);
    std::fflush(stdout);
  }
  // A line longer than the limit is refused; the rest of it is skipped so the next question
  // reads the next line.
  bool too_long = false;
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (too_long) return std::unexpected(InputError::TooLong);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (buffer_.size() > MachineLimits::max_input_bytes + 1) {
      too_long = true;
      buffer_.clear();
    }
    bool cancelled = false;
    if (at_end_ || !fill(cancel, cancelled)) {
      if (cancelled) return std::unexpected(InputError::Cancelled);
      at_end_ = true;
      if (too_long) return std::unexpected(InputError::TooLong);
      if (buffer_.empty()) return std::unexpected(InputError::EndOfInput);
      // The last line of input may lack its line feed.
      std::string line = std::move(buffer_);
      buffer_.clear();
      if (line.back() == '\r') line.pop_back();
      return line;
    }
  }
}

}  // namespace nuvra::cli
