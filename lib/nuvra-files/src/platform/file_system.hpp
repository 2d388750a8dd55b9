// The few operating-system calls the document store needs beyond std::filesystem: canonical
// paths, exclusive creation, flushing to the disk and replacing a file in one step.
// file_system_posix.cpp and file_system_windows.cpp implement it; file_system.cpp holds what
// both share.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "nuvra/files/utf8_paths.hpp"

namespace nuvra::files::platform {

using Error = std::string;  // the system's description of a failure

using files::path_of_utf8;
using files::utf8_of;

// The last error of the calling thread, as the system describes it.
Error last_error();

// Absolute, with links and "." and ".." resolved; the file must exist.
std::expected<std::filesystem::path, Error> canonical(const std::filesystem::path& path);

// A file descriptor, or a Windows HANDLE; -1 is none on both.
using NativeHandle = std::intptr_t;

// An open file that closes itself.
class File {
 public:
  File() = default;
  explicit File(NativeHandle handle) : handle_(handle) {}
  File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  File& operator=(File&& other) noexcept;
  ~File();

  // The size the file's metadata gives.
  std::expected<std::uint64_t, Error> size() const;
  // The canonical path of the file as it was opened, whatever happened to the name since.
  std::expected<std::filesystem::path, Error> opened_path() const;
  // Gives this file the mode, and where the system permits the owner and group, of `model`.
  std::expected<void, Error> take_mode_of(const std::filesystem::path& model);
  // Reads until `out` is full or the file ends; gives the number of bytes read.
  std::expected<std::size_t, Error> read(std::span<char> out);
  // Writes everything, then flushes it to the disk.
  std::expected<void, Error> write_all_and_flush(std::span<const char> bytes);
  std::expected<void, Error> close();

 private:
  NativeHandle handle_ = -1;
};

// The descriptions open_for_reading gives for what is not a regular file, on every system.
inline constexpr std::string_view kIsADirectory = "Is a directory";
inline constexpr std::string_view kNotARegularFile = "Not a regular file";

// Opens a regular file for reading. Opening never waits (a FIFO would wait for a writer), and
// anything but a regular file is refused.
std::expected<File, Error> open_for_reading(const std::filesystem::path& path);

// True when the user may replace the file's content. Beyond the system's own check, a file that
// nobody may write counts as marked read-only on purpose, even for the superuser.
std::expected<void, Error> check_writable(const std::filesystem::path& path);

// True when the path's metadata can be read (it names something, following links).
bool metadata_readable(const std::filesystem::path& path);

// Creates a new file for writing; fails if anything of that name exists (links included).
std::expected<File, Error> create_exclusive(const std::filesystem::path& path,
                                            unsigned mode = 0644);

// Writes `text` to `target` whole or not at all: a temporary file beside it, flushed, renamed
// over the target, the folder flushed. The temporary file is ".<name>-PID-N.tmp", N counting
// this process's writes, so that two writers never share one.
std::expected<void, Error> write_whole(const std::filesystem::path& target, std::string_view text,
                                       unsigned mode);

// The first half of write_whole: `text` in a temporary file of that form beside `target`,
// flushed and closed. Gives its path; nothing is left behind when it fails.
std::expected<std::filesystem::path, Error> write_temporary(const std::filesystem::path& target,
                                                            std::string_view text, unsigned mode);

// Renames `from` to `to` only while nothing has the name `to`, in one step, then flushes the
// folder. False, and `from` unmoved, when the name is taken.
std::expected<bool, Error> move_to_free_name(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

// A number no earlier call in this process gave, from 1 up; safe from any thread.
std::uint64_t next_write_number();

// Takes an advisory lock on the whole of `path` (created when missing), held while the File
// lives and dropped by the system when the process ends, however it ends. None when someone
// else holds it, another File of this process included.
std::expected<std::optional<File>, Error> try_lock_file(const std::filesystem::path& path,
                                                        unsigned mode = 0600);

// Whether a process of that number is running now.
bool process_running(std::uint64_t pid);

// Whether `path` names a regular file itself (not a link to one); false when nothing is there.
bool is_regular_file_itself(const std::filesystem::path& path);

// Whether `path` itself is a symbolic link, or on Windows a junction or another name-surrogate
// reparse point: an entry that stands for a name elsewhere.
bool is_link(const std::filesystem::path& path);

// The user's own folder for programs' data: the XDG data home on Linux, the roaming application
// data folder on Windows.
std::expected<std::filesystem::path, Error> user_data_folder();

// Renames over an existing target in one step, then flushes the folder so the new name survives
// a power cut.
std::expected<void, Error> replace(const std::filesystem::path& from,
                                   const std::filesystem::path& to);

std::uint64_t process_id();

}  // namespace nuvra::files::platform
