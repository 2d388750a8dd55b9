// Any bytes are a pack or one error: a pack read is written back to bytes that read as the same
// pack, and an error names a field whenever it is about one task.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nuvra/core/lesson.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lesson = nuvra::read_lesson(bytes);
  if (!lesson) {
    if (!lesson.error().task.empty() && lesson.error().field.empty()) std::abort();
    return 0;
  }
  const std::string written = nuvra::write_lesson(*lesson);
  const auto again = nuvra::read_lesson(written);
  if (!again || nuvra::write_lesson(*again) != written) std::abort();
  return 0;
}
