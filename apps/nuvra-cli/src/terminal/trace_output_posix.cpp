#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "terminal/trace_output.hpp"

namespace nuvra::cli::terminal {
namespace {

// How often a write that waits looks at the cancel flag and the clock (Ctrl+C also wakes it).
constexpr int kWaitSliceMs = 50;

std::string system_error() {
  return std::strerror(errno);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int wait_ms(TraceOutput::Clock::duration left) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 1, kWaitSliceMs));
}

bool in_system_folder(const std::filesystem::path& path) {
  std::error_code error;
  const std::string folder =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error).parent_path(), error)
          .string();
  return folder == "/dev" || folder.starts_with("/dev/") || folder == "/proc" ||
         folder.starts_with("/proc/");
}

}  // namespace

std::expected<TraceOutput, std::string> TraceOutput::open(const std::filesystem::path& path,
                                                          const std::atomic<bool>& cancel) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) {
    if (errno != ENOENT) return std::unexpected(system_error());
    // Nothing there, or a link to nothing: a new file, but never among the system's devices
    // (/dev/stdout names nothing while standard output is closed).
    if (in_system_folder(path)) return std::unexpected(std::string(std::strerror(ENOENT)));
    return in_new_file(path);
  }
  if (S_ISDIR(target.st_mode)) return std::unexpected(std::string(std::strerror(EISDIR)));
  // What standard output or standard error is already (as /dev/stdout names it) is written
  // through that stream itself: after what it wrote, before what it writes next.
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat info {};
    if (::fstat(stream, &info) == 0 && same_file(info, target)) {
      const int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
      if (fd < 0) return std::unexpected(system_error());
      return TraceOutput(fd, path, {}, true);
    }
  }
  if (S_ISREG(target.st_mode)) return in_new_file(path);
  if (!S_ISFIFO(target.st_mode) && !S_ISCHR(target.st_mode)) {
    return std::unexpected(std::string("not a regular file, a FIFO or a terminal"));
  }
  // Opening a FIFO for writing waits for a reader; this wait watches the cancel flag.
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return TraceOutput(fd, path, {}, false);
    if (errno == EINTR) continue;
    if (errno != ENXIO || !S_ISFIFO(target.st_mode)) return std::unexpected(system_error());
    if (cancel.load()) return std::unexpected(std::string("stopped while nobody read the FIFO"));
    ::poll(nullptr, 0, kWaitSliceMs);
  }
}

std::expected<TraceOutput, std::string> TraceOutput::in_new_file(
    const std::filesystem::path& target) {
  const std::string prefix =
      "." + target.filename().string() + "-" + std::to_string(::getpid()) + "-";
  for (int n = 0;; ++n) {
    const std::filesystem::path temporary =
        target.parent_path() / (prefix + std::to_string(n) + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return TraceOutput(fd, target, temporary, false);
    if (errno != EEXIST || n == 99) return std::unexpected(system_error());
  }
}

void TraceOutput::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

TraceOutput::Written TraceOutput::write(std::string& bytes, Clock::time_point until,
                                        const std::atomic<bool>& cancel) {
  const int fd = static_cast<int>(handle_);
  std::size_t done = 0;
  const auto written = [&](Written how) {
    bytes.erase(0, done);
    return how;
  };
  while (done < bytes.size()) {
    pollfd room{fd, POLLOUT, 0};
    // A stream shared with others stays blocking: it is written only when it has room, in
    // pieces a pipe takes whole.
    if (!may_block_ || ::poll(&room, 1, 0) > 0) {
      const std::size_t left = bytes.size() - done;
      const ssize_t n = ::write(fd, bytes.data() + done,
                                may_block_ ? std::min<std::size_t>(left, PIPE_BUF) : left);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        error_ = errno == EPIPE ? "nobody reads the trace any more" : system_error();
        return written(Written::failed);
      }
    }
    if (cancel.load()) return written(Written::cancelled);
    const Clock::time_point now = Clock::now();
    if (now >= until) return written(Written::time_up);
    ::poll(&room, 1, wait_ms(until - now));
  }
  return written(Written::all);
}

std::expected<void, std::string> TraceOutput::commit() {
  if (temporary_.empty()) {
    close();
    return {};
  }
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  const bool flushed = ::fsync(fd) == 0;
  if (::close(fd) != 0 || !flushed) return std::unexpected(system_error());
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return std::unexpected(system_error());
  temporary_.clear();
  // Flush the folder's entry too, so that the new name survives a power cut.
  const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return {};
}

}  // namespace nuvra::cli::terminal
