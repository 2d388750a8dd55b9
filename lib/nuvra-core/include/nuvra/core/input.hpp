// How a running program asks its host for a line of input (`giriz`).
#pragma once

#include <atomic>
#include <expected>
#include <string>

namespace nuvra {

struct InputRequest {
  std::string prompt;  // the argument of giriz, at most 8 KiB
  std::string output;  // everything printed so far in this run
};

enum class InputError {
  Unavailable,  // nobody can be asked
  EndOfInput,   // the source of answers is exhausted
  Cancelled,    // the run was stopped while waiting
  TooLong,      // the answer was refused for being over 64 KiB
};

class InputProvider {
 public:
  virtual ~InputProvider() = default;
  // Blocks until there is an answer or a reason not to have one; gives Cancelled promptly once
  // `cancel` is set.
  virtual std::expected<std::string, InputError> request_input(const InputRequest& request,
                                                               const std::atomic<bool>& cancel) = 0;
};

// For hosts without a user: every question fails as unavailable.
class NoInput final : public InputProvider {
 public:
  std::expected<std::string, InputError> request_input(const InputRequest&,
                                                       const std::atomic<bool>&) override {
    return std::unexpected(InputError::Unavailable);
  }
};

}  // namespace nuvra
