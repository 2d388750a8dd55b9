// nuvra-diff: writes the BSDIFF40 patch that turns one program file into another, for publishing
// an update as a delta.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
#include <string>
#include <vector>

#include "nuvra/bsdiff/patch.hpp"

namespace {

constexpr const char* kUsage = "Usage: nuvra-diff old.exe new.exe output.bsdiff";
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

std::string system_error(const std::string& path) { return path + ": " + std::strerror(errno); }

int fail(const std::string& description) {
  std::fprintf(stderr, "Error: %s\n", description.c_str());
  return kExitError;
}

std::expected<nuvra::bsdiff::Bytes, std::string> read_file(const std::string& path,
                                                          std::uint64_t max_size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error(path));
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const std::string error = S_ISDIR(info.st_mode) ? path + ": Is a directory" : system_error(path);
    close(fd);
    return std::unexpected(error);
  }
  if (static_cast<std::uint64_t>(info.st_size) > max_size) {
    close(fd);
    return std::unexpected("source data is too large to be indexed");
  }
  nuvra::bsdiff::Bytes bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string error = n < 0 ? system_error(path) : path + ": file shrank while read";
      close(fd);
      return std::unexpected(error);
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return bytes;
}

// The patch goes to a temporary file beside the output and replaces it only when complete, so a
// failure never leaves a half-written patch behind.
class PendingOutput {
 public:
  explicit PendingOutput(std::string path)
      : path_(std::move(path)), temporary_(path_ + ".nuvra-diff-" + std::to_string(getpid())) {}
  ~PendingOutput() {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temporary_.c_str());
  }

  bool create() {
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }

  bool write_and_commit(const nuvra::bsdiff::Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    if (fsync(fd_) != 0 || close(fd_) != 0) {
      fd_ = -1;
      return false;
    }
    fd_ = -1;
    if (rename(temporary_.c_str(), path_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "%s\n", kUsage);
    return kExitUsage;
  }
  const auto old_bytes = read_file(argv[1], nuvra::bsdiff::kMaxOldSize);
  if (!old_bytes) {
    if (old_bytes.error() == "source data is too large to be indexed") {
      std::fprintf(stderr, "%s\n", old_bytes.error().c_str());
      return kExitError;
    }
    return fail(old_bytes.error());
  }
  const auto new_bytes = read_file(argv[2], UINT64_MAX);
  if (!new_bytes) return fail(new_bytes.error());

  PendingOutput output(argv[3]);
  if (!output.create()) return fail(system_error(output.path()));
  const auto patch = nuvra::bsdiff::make_patch(*old_bytes, *new_bytes);
  if (!patch) return fail(patch.error());
  if (!output.write_and_commit(*patch)) return fail(system_error(output.path()));
  return 0;
}
