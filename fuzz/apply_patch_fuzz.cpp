// Any patch bytes against a fixed old file: an error text or a result of exactly the header's
// size, never a crash and never more memory than the limit allows.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "nuvra/bsdiff/patch.hpp"

namespace {

constexpr std::uint64_t kMaxNewSize = 1 << 20;

const nuvra::bsdiff::Bytes& old_file() {
  static const nuvra::bsdiff::Bytes bytes = [] {
    nuvra::bsdiff::Bytes b(4096);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
    return b;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> patch(data, size);
  const auto result = nuvra::bsdiff::apply_patch(old_file(), patch, kMaxNewSize);
  if (result) {
    const auto header = nuvra::bsdiff::read_header(patch);
    if (!header || header->new_size != result->size() || result->size() > kMaxNewSize) std::abort();
  }
  return 0;
}
