// The program as it was at each run, step-by-step run and lesson check of a tab, so that a child
// can go back to the version that worked.
//
// SnapshotStore::open(data_dir) never fails: it reads "snapshots/" in the data folder, sets aside
// any file it cannot use (see set_aside()) and starts that document afresh. add() stores one
// snapshot for an owner: the document's canonical path (owner_of_path) or, for a new program,
// its tab (owner_of_tab). list() gives an owner's snapshots oldest first, text() one of their
// texts. Not thread-safe: the host keeps it behind a lock and calls it on a worker.
//
// On disk: one file per owner, written whole through a temporary file, "snapshots/<hash>.json",
// {"format":1,"owner":…,"next":N,"texts":[…],"snapshots":[{"id","at","text","ending","code",
// "line","budget","checks"}]}, "text" indexing "texts" so that identical texts are kept once.
// The folder is 0700 and its files 0600. At most 200 snapshots per owner and 64 MiB in all: the
// oldest go first, but one whose checks passed stays while a newer one can go instead.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nuvra/files/documents.hpp"

namespace nuvra::files {

inline constexpr const char* kSnapshotFolder = "snapshots";
inline constexpr int kSnapshotFormat = 1;

struct SnapshotLimits {
  std::size_t per_owner = 200;
  std::uint64_t total_bytes = std::uint64_t{64} * 1'048'576;
};

// How the run or check ended.
enum class Ending {
  finished,    // without output
  output,      // finished, having written something
  diagnostic,  // an error of the program: `code` and `line`
  stopped,     // by the child
  budget,      // a limit of the IDE: `budget` names it
};

// "finished", "output", "diagnostic", "stopped", "budget": the ending as the files name it.
const char* name_of(Ending ending);
std::optional<Ending> ending_named(std::string_view name);

struct SnapshotOutcome {
  Ending ending = Ending::finished;
  std::string code;                   // "E210"
  std::uint64_t line = 0;             // 1-based; 0 when the diagnostic has none
  std::string budget;                 // "instructions", "output", "segments", "time"
  std::optional<bool> checks_passed;  // a lesson task's checks, when it was one

  friend bool operator==(const SnapshotOutcome&, const SnapshotOutcome&) = default;
};

struct Snapshot {
  std::uint64_t id = 0;    // counts up per owner, never reused
  std::int64_t at_ms = 0;  // milliseconds since 1970, UTC
  SnapshotOutcome outcome;
  std::uint64_t text_bytes = 0;

  bool ran() const {
    return outcome.ending == Ending::finished || outcome.ending == Ending::output;
  }
  bool passed() const { return outcome.checks_passed.value_or(false); }
};

std::string owner_of_path(const std::filesystem::path& canonical);
std::string owner_of_tab(std::string_view tab_key);

class SnapshotStore {
 public:
  static SnapshotStore open(const std::filesystem::path& data_dir, SnapshotLimits limits = {});

  // Files that could not be used, moved aside under ".damaged-<seconds>" names (never deleted).
  const std::vector<std::filesystem::path>& set_aside() const { return set_aside_; }

  std::expected<Snapshot, Error> add(const std::string& owner, std::string_view text,
                                     const SnapshotOutcome& outcome, std::int64_t at_ms);
  std::vector<Snapshot> list(const std::string& owner) const;
  std::optional<std::string> text(const std::string& owner, std::uint64_t id) const;

  // The bytes the store's files take, as last written.
  std::uint64_t total_bytes() const;

  // One owner's file as it is held: texts once each, snapshots oldest first.
  struct History {
    std::filesystem::path file;
    std::string owner;
    std::uint64_t next = 1;
    std::vector<std::string> texts;
    std::vector<std::pair<Snapshot, std::size_t>> snapshots;  // with the index of its text
    std::uint64_t bytes = 0;                                  // of the file as written
  };

 private:
  std::expected<void, Error> write(History& history);
  void drop(History& history, std::size_t index);
  std::expected<void, Error> keep_within_total(const std::string& newest_owner);

  std::filesystem::path folder_;
  SnapshotLimits limits_;
  std::map<std::string, History> histories_;
  std::vector<std::filesystem::path> set_aside_;
};

}  // namespace nuvra::files
