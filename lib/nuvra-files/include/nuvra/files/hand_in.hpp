// Work a child hands in, one ".nuvra-work" file each, and a class folder of them read into a
// table. The files travel on USB sticks between machines: everything read is outside input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nuvra/files/documents.hpp"
#include "nuvra/files/snapshots.hpp"

namespace nuvra::files {

inline constexpr int kHandInFormat = 1;
inline constexpr std::string_view kHandInKind = "nuvra-work";
inline constexpr std::string_view kHandInExtension = ".nuvra-work";
inline constexpr std::size_t kMaxHandInBytes = std::size_t{8} * 1024 * 1024;
inline constexpr std::size_t kMaxChildNameChars = 80;
inline constexpr std::size_t kMaxHandInSnapshots = 200;
inline constexpr std::size_t kMaxHandInChecks = 1000;
inline constexpr std::size_t kMaxClassFiles = 2000;  // a folder beyond this is listed in part

// The lesson pack, or one of its tasks, that the work was for.
struct HandInPart {
  std::string id;
  std::string title;
  friend bool operator==(const HandInPart&, const HandInPart&) = default;
};

// One run of the program kept in its history: when (milliseconds since 1970, UTC), its text and
// how it ended, as the snapshot store keeps them.
struct HandInSnapshot {
  std::int64_t at = 0;
  std::string text;
  SnapshotOutcome outcome;
  friend bool operator==(const HandInSnapshot&, const HandInSnapshot&) = default;
};

struct HandIn {
  std::string child;
  std::int64_t handed_in = 0;  // milliseconds since 1970, UTC
  std::optional<HandInPart> lesson;
  std::optional<HandInPart> task;
  int task_number = 0;       // the task's place in its lesson, from 1; 0 without a task
  std::string program_name;  // the tab's name: "öý.zh"
  std::string program;
  std::vector<bool> checks;  // each check of the task, passed or not
  std::vector<HandInSnapshot> snapshots;
  friend bool operator==(const HandIn&, const HandIn&) = default;
};

// The file's content, keys in a fixed order, and its text.
nlohmann::ordered_json hand_in_json(const HandIn& work);
std::string hand_in_text(const HandIn& work);

// A child's name as a file name on any system: no separators, reserved characters or names, no
// dots or blanks at its ends, at most 64 characters; "okuwçy" when nothing is left.
std::string safe_file_stem(std::string_view child);

// Writes `work` into `folder` as "<name>.nuvra-work", or "<name> (2).nuvra-work"… when that is
// taken: whole (a temporary file in the folder, moved to a free name only), never over a file
// that is there. Work that its reader would refuse is refused here. Gives the path written.
std::expected<std::filesystem::path, Error> write_hand_in(const std::filesystem::path& folder,
                                                          const HandIn& work);

// Why a file cannot be shown.
enum class Unreadable {
  not_a_file,  // a folder, a link, a device
  too_large,   // over kMaxHandInBytes
  torn,        // not whole JSON, or not UTF-8
  foreign,     // JSON, but not a hand-in, or one of a later format
  hostile,     // a hand-in whose fields break its rules
  system,      // the system refused to read it
};
std::string_view unreadable_name(Unreadable reason);  // "torn", "too_large"…

struct ReadRefusal {
  Unreadable reason;
  std::string detail;  // what exactly, in English: "`child` must be a text"
};

std::expected<HandIn, ReadRefusal> parse_hand_in(std::string_view text);
std::expected<HandIn, ReadRefusal> read_hand_in(const std::filesystem::path& path);

// ---- a class folder

// A column: a task of a lesson, or for work without a task, the program's name.
struct ClassColumn {
  std::string lesson_id;
  std::string lesson_title;
  std::string task_id;  // empty for a program without a task
  std::string title;
  int number = 0;
};

struct ClassCell {
  enum State { missing, handed_in, tried, done } state = missing;
  std::size_t passed = 0;
  std::size_t checks = 0;
  std::string file;     // the hand-in's file name in the folder, for a cell that has one
  std::int64_t at = 0;  // when it was handed in
};

struct ClassRow {
  std::string child;
  std::vector<ClassCell> cells;  // one per column
};

struct UnreadableFile {
  std::string file;
  Unreadable reason;
  std::string detail;
};

struct ClassTable {
  std::vector<ClassColumn> columns;
  std::vector<ClassRow> rows;  // by the child's name
  std::vector<UnreadableFile> unreadable;
  std::size_t files_skipped = 0;  // beyond kMaxClassFiles
};

// Every ".nuvra-work" file directly in `folder`: a row per child (names compared as written),
// for each task the child's latest hand-in. Fails only when the folder cannot be listed.
std::expected<ClassTable, Error> read_class(const std::filesystem::path& folder);

enum class Language { turkmen, english };

// A cell in words: "edildi", "synanyşdy 2/5"…
std::string cell_text(const ClassCell& cell, Language language);
std::string_view unreadable_text(Unreadable reason, Language language);

// The table for a spreadsheet: a header of the child and the columns' titles, a line per child.
// Fields that a spreadsheet would take as a formula are quoted as text.
std::string class_csv(const ClassTable& table, Language language);

}  // namespace nuvra::files
