// `nuvra run --trace`: each statement of the run as one line of JSON, for a teacher to follow a
// program's path and for the tests to see what a watched run sees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "nuvra/core/observer.hpp"

namespace nuvra::cli {

class TraceWriter final : public RunObserver {
 public:
  // A runaway program could fill the disk one statement at a time: the trace stops here.
  static constexpr std::uint64_t kMaxTraceBytes = 64 * 1024 * 1024;

  explicit TraceWriter(std::filesystem::path path) : path_(std::move(path)) {}

  // Creates (or empties) the file; false with error() when it cannot.
  bool open();
  void before_statement(const RunMoment& moment, const std::atomic<bool>& cancel) override;
  // Flushes and closes; false with error() when the trace is not whole.
  bool finish();

  const std::string& error() const { return error_; }

 private:
  std::filesystem::path path_;
  std::ofstream out_;
  std::uint64_t written_ = 0;
  bool cut_ = false;
  std::string error_;
};

}  // namespace nuvra::cli
