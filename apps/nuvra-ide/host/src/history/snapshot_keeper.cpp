#include "history/snapshot_keeper.hpp"

namespace nuvra::host {

SnapshotKeeper::~SnapshotKeeper() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void SnapshotKeeper::open(const std::filesystem::path& data_dir, const SetAside& told) {
  if (store_) return;
  store_ = files::SnapshotStore::open(data_dir);
  if (!store_->set_aside().empty() && told) told(store_->set_aside());
  writer_ = std::thread([this] { write_queued(); });
}

void SnapshotKeeper::record(const std::filesystem::path& data_dir, Entry entry,
                            const SetAside& told) {
  {
    const std::lock_guard lock(mutex_);
    open(data_dir, told);
    queue_.push_back(std::move(entry));
  }
  changed_.notify_all();
}

void SnapshotKeeper::read(const std::filesystem::path& data_dir, const SetAside& told,
                          const std::function<void(const files::SnapshotStore&)>& read) {
  std::unique_lock lock(mutex_);
  open(data_dir, told);
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  read(*store_);
}

void SnapshotKeeper::flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void SnapshotKeeper::write_queued() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, with nothing left to write
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;  // readers wait, so the store is the writer's alone without the lock
    lock.unlock();
    // A failed write loses this snapshot only: the run it belongs to went as it went.
    (void)store_->add(entry.owner, entry.text, entry.outcome, entry.at_ms);
    lock.lock();
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace nuvra::host
