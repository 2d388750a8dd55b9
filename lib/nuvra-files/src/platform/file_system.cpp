// What every system's implementation shares, built on its calls.
#include "file_system.hpp"

#include <atomic>

namespace nuvra::files::platform {

std::uint64_t next_write_number() {
  // Relaxed order is enough, since the numbers need only differ.
  static std::atomic<std::uint64_t> written{0};
  return written.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::expected<std::filesystem::path, Error> write_temporary(const std::filesystem::path& target,
                                                            std::string_view text, unsigned mode) {
  std::error_code error;
  // For "a/b.json", process 42 and the first write, this builds "a/.b.json-42-1.tmp". Staying in
  // the target's folder lets the later rename work in one step.
  std::filesystem::path temporary = target.parent_path() / ".";
  temporary += target.filename();
  temporary +=
      "-" + std::to_string(process_id()) + "-" + std::to_string(next_write_number()) + ".tmp";
  std::filesystem::remove(temporary, error);  // left by an earlier process of the same number
  auto file = create_exclusive(temporary, mode);
  if (!file) return std::unexpected(file.error());
  auto written = file->write_all_and_flush(text);
  // Closing can also report a failed write, so its result counts before the path is handed out.
  if (written) written = file->close();
  if (!written) {
    std::filesystem::remove(temporary, error);
    return std::unexpected(written.error());
  }
  return temporary;
}

std::expected<void, Error> write_whole(const std::filesystem::path& target, std::string_view text,
                                       unsigned mode) {
  const auto temporary = write_temporary(target, text, mode);
  if (!temporary) return std::unexpected(temporary.error());
  auto written = replace(*temporary, target);
  std::error_code error;
  // After a successful replace the temporary name is gone; only a failed one leaves a file to
  // remove.
  if (!written) std::filesystem::remove(*temporary, error);
  return written;
}

}  // namespace nuvra::files::platform
