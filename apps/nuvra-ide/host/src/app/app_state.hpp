// The host's shared state: one mutex per member, taken only through lock_member.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/guarded.hpp"
#include "history/snapshot_keeper.hpp"
#include "nuvra/core/lesson.hpp"
#include "nuvra/files/documents.hpp"
#include "nuvra/files/recovery.hpp"

namespace nuvra::host {

// The question slot of one run, shared by the run's thread and the event loop.
struct InputSlot {
  enum class State { Idle, Waiting, Answered };
  struct Data {
    State state = State::Idle;
    std::uint64_t request_id = 0;
    std::string answer;
  };
  Guarded<Data> data;
  std::condition_variable_any wake;
};

// How a watched run goes on, set by the page and read by the run's thread before each statement.
struct WatchControl {
  struct Data {
    bool stepping = false;      // pause before every statement
    std::uint64_t step_ms = 0;  // otherwise wait this long before each one (0: full speed)
    std::set<std::uint64_t> stop_lines;
    bool released = false;  // a paused run may go on to the next statement
    // The number of the moment sent that the page has not yet taken; 0 for none.
    std::uint64_t unacknowledged = 0;
    std::uint64_t paused_at = 0;  // the statement of the last pause, counted from 1
    // Going back: the run starts again and pauses at this statement; 0 when not going back.
    std::uint64_t replay_to = 0;
    bool stopped = false;  // the child stopped the run: it never starts again
  };
  Guarded<Data> data;
  std::condition_variable_any wake;
};

// Taken by a run's thread for as long as its program runs. A run whose page was lost gives up
// its place at once; the next run waits here for it to end, so two programs never run together.
struct RunLane {
  Guarded<bool> taken;
  std::condition_variable_any freed;
};

struct ActiveRun {
  std::string run_id;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<InputSlot> slot;
  std::shared_ptr<WatchControl> watch;  // only for a watched run
};

// The page's tab strip as it last told it, kept in memory for the life of the process so that a
// page whose process was replaced comes back as the child left it. Never written to disk: the
// recovery file is what outlives the process.
struct KeptTab {
  std::string key;  // the page's own name for the tab
  std::string name;
  std::string content;
  std::string saved;
  std::optional<std::string> file_id;  // with `path`, the open document it shows
  std::optional<std::string> path;
  std::vector<std::uint64_t> stop_lines;
  bool read_only = false;  // a child's handed-in work, shown to the teacher
};

struct KeptSession {
  std::vector<KeptTab> tabs;
  std::optional<std::string> active;  // the key of the active tab
};

struct AppState {
  Guarded<files::DocumentStore> documents;
  Guarded<std::vector<std::string>> recent;
  Guarded<std::vector<files::Document>> startup_docs;
  Guarded<std::optional<ActiveRun>> active_run;
  RunLane run_lane;
  Guarded<std::optional<std::filesystem::path>> workspace_root;
  Guarded<std::filesystem::path> data_dir;
  Guarded<std::optional<KeptSession>> session;
  // This window's unsaved work, claimed at set-up.
  Guarded<std::optional<files::WindowRecovery>> recovery;
  // The lesson packs the page opened, by their id, read once and kept for their checks.
  Guarded<std::map<std::string, std::shared_ptr<const Lesson>>> lessons;
  // The first pack named on the command line, for the page to open.
  Guarded<std::optional<std::filesystem::path>> startup_lesson;
  // The program as it was at each run, per document or new tab.
  SnapshotKeeper snapshots;
};

}  // namespace nuvra::host
