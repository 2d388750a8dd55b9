// Answers `giriz` questions with lines read from standard input.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "nuvra/core/input.hpp"

namespace nuvra::cli {

class LineInput final : public InputProvider {
 public:
  // With `interactive`, the output printed so far and the prompt are shown on standard output
  // before each question.
  explicit LineInput(bool interactive) : interactive_(interactive) {}

  std::expected<std::string, InputError> request_input(const InputRequest& request,
                                                       const std::atomic<bool>& cancel) override;

  // Shows output the questions have not shown yet.
  void show_output_up_to(const std::string& output);

 private:
  // Fills the buffer; false at end of input.
  bool fill(const std::atomic<bool>& cancel, bool& cancelled);

  bool interactive_;
  std::string buffer_;
  bool at_end_ = false;
  std::size_t shown_ = 0;  // bytes of output already on the terminal
};

}  // namespace nuvra::cli
