// The host's shared state: one mutex per member, taken only through lock_member.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nuvra/files/documents.hpp"

namespace nuvra::host {

inline constexpr const char* kInternalStateError = "Içki ýagdaý ýalňyşlygy.";

template <typename T>
class Guarded;

// A held member. If an operation unwinds abnormally while holding it, the member is poisoned
// for the rest of the process.
template <typename T>
class Locked {
 public:
  Locked(Guarded<T>& guarded) : guarded_(&guarded), lock_(guarded.mutex_), exceptions_(std::uncaught_exceptions()) {}
  Locked(Locked&&) noexcept = default;
  ~Locked() {
    if (guarded_ && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) guarded_->poisoned_ = true;
  }
  T& operator*() { return guarded_->value_; }
  T* operator->() { return &guarded_->value_; }
  std::unique_lock<std::mutex>& lock() { return lock_; }

 private:
  Guarded<T>* guarded_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

template <typename T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

 private:
  friend class Locked<T>;
  template <typename U>
  friend std::expected<Locked<U>, std::string> lock_member(Guarded<U>& member);
  template <typename U>
  friend void poison_for_test(Guarded<U>& member);

  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

// The one way to take a member's mutex; a poisoned member is released at once and refused.
template <typename T>
std::expected<Locked<T>, std::string> lock_member(Guarded<T>& member) {
  Locked<T> locked(member);
  if (member.poisoned_) return std::unexpected(std::string(kInternalStateError));
  return locked;
}

template <typename T>
void poison_for_test(Guarded<T>& member) {
  std::lock_guard lock(member.mutex_);
  member.poisoned_ = true;
}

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

struct ActiveRun {
  std::string run_id;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<InputSlot> slot;
};

struct AppState {
  Guarded<files::DocumentStore> documents;
  Guarded<std::vector<std::string>> recent;
  Guarded<std::vector<files::Document>> startup_docs;
  Guarded<std::optional<ActiveRun>> active_run;
  Guarded<std::optional<std::filesystem::path>> workspace_root;
  Guarded<std::filesystem::path> data_dir;
};

}  // namespace nuvra::host
