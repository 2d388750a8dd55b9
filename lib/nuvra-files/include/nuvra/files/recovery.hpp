// What the child typed and has not saved, kept in "recovery.json" in the data folder, so that a
// crash, a power cut or a web view that dies loses nothing. Only the user may read it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nuvra/files/documents.hpp"

namespace nuvra::files {

inline constexpr const char* kRecoveryFileName = "recovery.json";
inline constexpr std::uint64_t kMaxRecoveryBytes = 16 * 1'048'576;
inline constexpr int kRecoveryFormat = 1;

namespace texts {
inline constexpr const char* kRecoveryTooLarge = "Dikeldiş faýly 16 MiB çäginden uly.";
}  // namespace texts

// One tab with unsaved changes.
struct UnsavedTab {
  std::string name;
  std::string text;
  std::optional<std::string> path;    // a document's canonical path
  std::optional<std::string> digest;  // the SHA-256 (hex) of the text it last had on disk

  friend bool operator==(const UnsavedTab&, const UnsavedTab&) = default;
};

// Writes the tabs in one step, replacing the file; with none, the file is removed. More than
// 16 MiB is refused.
std::expected<void, Error> write_recovery(const std::filesystem::path& data_dir, const std::vector<UnsavedTab>& tabs);

struct Recovery {
  std::vector<UnsavedTab> tabs;
  // Where a file that could not be used was moved: damaged, over 16 MiB, of a newer format, or
  // not a regular file. It is never deleted.
  std::optional<std::filesystem::path> set_aside;
};

Recovery load_recovery(const std::filesystem::path& data_dir);

}  // namespace nuvra::files
