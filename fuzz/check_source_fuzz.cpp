// Any text gives either no diagnostic or exactly one from the table, at line 1, column 1 or later.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nuvra/core/compiler.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const nuvra::DiagnosticList list = nuvra::check_source(source);
  if (list.size() > 1) std::abort();
  for (const nuvra::Diagnostic& d : list) {
    if (d.line < 1 || d.column < 1 || d.code.size() != 4 || d.code[0] != 'E') std::abort();
    if (d.message.empty() || d.original_message.empty() || d.suggestion.empty()) std::abort();
  }
  return 0;
}
