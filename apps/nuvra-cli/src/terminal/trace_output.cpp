// What the trace's output is the same for on every system; the rest is in
// trace_output_posix.cpp and trace_output_windows.cpp.
#include "terminal/trace_output.hpp"

#include <system_error>
#include <utility>

namespace nuvra::cli::terminal {

TraceOutput::TraceOutput(TraceOutput&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      may_block_(other.may_block_) {}

TraceOutput::~TraceOutput() {
  close();
  std::error_code ignored;  // nothing more to do about a file that cannot be removed
  if (!temporary_.empty()) std::filesystem::remove(temporary_, ignored);
}

}  // namespace nuvra::cli::terminal
