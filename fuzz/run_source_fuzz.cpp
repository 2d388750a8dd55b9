// Any program, run with small budgets: no crash, at most one diagnostic, success exactly when
// there is none, output never above its budget.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nuvra/core/vm.hpp"

namespace {

// Answers every question with the same short line.
class EchoInput final : public nuvra::InputProvider {
 public:
  std::expected<std::string, nuvra::InputError> request_input(const nuvra::InputRequest&,
                                                              const std::atomic<bool>&) override {
    if (++asked_ > 3) return std::unexpected(nuvra::InputError::EndOfInput);
    return std::string("12");
  }

 private:
  int asked_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const nuvra::RunLimits limits{.max_instructions = 20'000,
                                .max_output_bytes = 4'096,
                                .max_segments = 200,
                                .timeout = std::chrono::milliseconds(200)};
  std::atomic<bool> cancel{false};
  EchoInput input;
  const nuvra::RunResult r = nuvra::run_source(source, limits, cancel, input);
  if (r.diagnostics.size() > 1) std::abort();
  if (r.success != r.diagnostics.empty()) std::abort();
  if (r.output.size() > limits.max_output_bytes) std::abort();
  if (r.instructions > limits.max_instructions) std::abort();
  return 0;
}
