// Where the host takes a tab's snapshot: each run, watched run and lesson check names its tab,
// and its document when it has one; the snapshot is queued as the run ends.
#pragma once

#include <optional>
#include <string>

#include "commands/command_table.hpp"
#include "nuvra/core/check.hpp"
#include "nuvra/core/vm.hpp"
#include "nuvra/files/snapshots.hpp"

namespace nuvra::host::history {

inline constexpr const char* kNoSnapshot = "Bu nusga tapylmady.";

// The tab a command's arguments name ("tab", and "fileId" when it shows a document); none
// when they name no tab.
struct SnapshotFor {
  std::string tab;
  std::optional<std::string> file_id;
};
std::optional<SnapshotFor> snapshot_for(const std::string& command, const Json& args);

files::SnapshotOutcome outcome_of(const RunResult& result);
// A lesson check: how its first run that did not finish plainly ended (else its first run), and
// whether all its checks passed.
files::SnapshotOutcome outcome_of(const std::vector<CheckVerdict>& verdicts, bool passed);

// The store's name for the tab's history: its document's path while it is open in this window,
// else the tab.
std::string owner_of(AppState& state, const SnapshotFor& tab);

// Queues the snapshot; on a worker (it may open the store, and reads the documents).
void record(HostContext& host, const SnapshotFor& tab, std::string text,
            const files::SnapshotOutcome& outcome);

// Reads the store once every snapshot queued before is written; on a worker.
void read(HostContext& host, const std::function<void(const files::SnapshotStore&)>& read);

}  // namespace nuvra::host::history
