#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "file_system.hpp"

namespace nuvra::files::platform {

Error last_error() {
  return std::strerror(errno);
}

std::expected<std::filesystem::path, Error> canonical(const std::filesystem::path& path) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  if (!resolved) return std::unexpected(last_error());
  return std::filesystem::path(resolved.get());
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

File::~File() {
  if (handle_ >= 0) ::close(handle_);
}

std::expected<std::uint64_t, Error> File::size() const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) return std::unexpected(last_error());
  return static_cast<std::uint64_t>(info.st_size);
}

std::expected<std::size_t, Error> File::read(std::span<char> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(handle_, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(last_error());
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::expected<std::filesystem::path, Error> File::opened_path() const {
  return canonical("/proc/self/fd/" + std::to_string(handle_));
}

std::expected<void, Error> File::take_mode_of(const std::filesystem::path& model) {
  struct stat info {};
  if (::stat(model.c_str(), &info) != 0) return std::unexpected(last_error());
  // Only the superuser may give a file away; others keep their own ownership, as any editor does.
  if (::fchown(handle_, info.st_uid, info.st_gid) != 0 && errno != EPERM)
    return std::unexpected(last_error());
  if (::fchmod(handle_, info.st_mode & 07777) != 0) return std::unexpected(last_error());
  return {};
}

std::expected<void, Error> File::write_all_and_flush(std::span<const char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(handle_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(last_error());
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(handle_) != 0) return std::unexpected(last_error());
  return {};
}

std::expected<void, Error> File::close() {
  const int fd = std::exchange(handle_, -1);
  if (fd >= 0 && ::close(fd) != 0) return std::unexpected(last_error());
  return {};
}

std::expected<File, Error> open_for_reading(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  File file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(last_error());
  if (S_ISDIR(info.st_mode)) return std::unexpected(Error(kIsADirectory));
  if (!S_ISREG(info.st_mode)) return std::unexpected(Error(kNotARegularFile));
  return file;
}

std::expected<void, Error> check_writable(const std::filesystem::path& path) {
  if (::access(path.c_str(), W_OK) != 0) return std::unexpected(last_error());
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(last_error());
  if ((info.st_mode & 0222) == 0) return std::unexpected(Error(std::strerror(EACCES)));
  return {};
}

bool metadata_readable(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<File, Error> create_exclusive(const std::filesystem::path& path, unsigned mode) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return std::unexpected(last_error());
  return File(fd);
}

namespace {

// Flushes the folder's entry of `to`; a folder that cannot be opened for this still has the name.
void flush_folder_of(const std::filesystem::path& to) {
  const std::filesystem::path folder = to.has_parent_path() ? to.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

std::expected<void, Error> replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error());
  flush_folder_of(to);
  return {};
}

std::expected<bool, Error> move_to_free_name(const std::filesystem::path& from,
                                             const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) return std::unexpected(last_error());
    // A file system without the flag: a second name that only a free one takes, then the
    // temporary name dropped.
    if (::link(from.c_str(), to.c_str()) != 0) {
      if (errno == EEXIST) return false;
      return std::unexpected(last_error());
    }
    ::unlink(from.c_str());
  }
  flush_folder_of(to);
  return true;
}

std::uint64_t process_id() {
  return static_cast<std::uint64_t>(::getpid());
}

std::expected<std::optional<File>, Error> try_lock_file(const std::filesystem::path& path,
                                                        unsigned mode) {
  int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
  // A lock file made earlier in a folder that is read-only now locks as well read-only.
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(last_error());
  File file(fd);
  // flock, not fcntl: its lock belongs to this open file, so a second open in the same process
  // is refused too, and closing some other descriptor of the file never drops it.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::optional<File>();
    return std::unexpected(last_error());
  }
  return std::optional<File>(std::move(file));
}

bool process_running(std::uint64_t pid) {
  if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool is_regular_file_itself(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_link(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::expected<std::filesystem::path, Error> user_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home && std::filesystem::path(home).is_absolute()) {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return std::unexpected(Error("the user's data folder cannot be resolved"));
}

}  // namespace nuvra::files::platform
