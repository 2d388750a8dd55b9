// The window's snapshot store: opened at its first use, written by a thread of its own so that
// a run's answer never waits for the disk, read once everything queued before is written.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nuvra/files/snapshots.hpp"

namespace nuvra::host {

class SnapshotKeeper {
 public:
  SnapshotKeeper() = default;
  SnapshotKeeper(const SnapshotKeeper&) = delete;
  SnapshotKeeper& operator=(const SnapshotKeeper&) = delete;
  ~SnapshotKeeper();  // writes what is queued first

  struct Entry {
    std::string owner;
    std::string text;
    files::SnapshotOutcome outcome;
    std::int64_t at_ms = 0;
  };

  // Files of the store that could not be used and were set aside as it opened; told once.
  using SetAside = std::function<void(const std::vector<std::filesystem::path>&)>;

  // Queues a snapshot; the store in `data_dir` is opened here the first time.
  void record(const std::filesystem::path& data_dir, Entry entry, const SetAside& told);

  // Waits until every snapshot queued is written: for a program that ends without destroying
  // its state.
  void flush();

  // Runs `read` on the store once every snapshot queued before is written.
  void read(const std::filesystem::path& data_dir, const SetAside& told,
            const std::function<void(const files::SnapshotStore&)>& read);

 private:
  void open(const std::filesystem::path& data_dir, const SetAside& told);  // with mutex_ held
  void write_queued();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<files::SnapshotStore> store_;
  std::deque<Entry> queue_;
  bool writing_ = false;
  bool ending_ = false;
  std::thread writer_;
};

}  // namespace nuvra::host
