#include "program_file.hpp"

#include "nuvra/core/source_limits.hpp"
#include "nuvra/core/text.hpp"
#include "nuvra/files/utf8_paths.hpp"
#include "nuvra/files/whole_file.hpp"

namespace nuvra::cli {

std::optional<std::string> read_source(const std::string& path, std::string& error) {
  using nuvra::files::ReadFailure;
  const auto bytes = nuvra::files::read_regular_file(nuvra::files::path_of_utf8(path),
                                                     nuvra::SourceLimits::max_source_bytes + 1,
                                                     nuvra::files::Beyond::cut);
  if (!bytes) {
    error = path + ": " +
            (bytes.error().kind == ReadFailure::not_regular ? "not a regular file"
                                                            : bytes.error().description);
    return std::nullopt;
  }
  // An oversized file is cut at any byte; the core refuses it for its size before its text.
  if (bytes->size() <= nuvra::SourceLimits::max_source_bytes && !nuvra::is_valid_utf8(*bytes)) {
    error = "Faýl UTF-8 bolmaly.";
    return std::nullopt;
  }
  return *bytes;
}

void print_diagnostic(const std::string& file, const Diagnostic& d, std::ostream& out) {
  out << file << ':' << d.line << ':' << d.column << ": " << d.code << ": " << d.message << '\n'
      << "  Maslahat: " << d.suggestion << '\n'
      << "  (" << d.original_message << ")\n";
}

}  // namespace nuvra::cli
