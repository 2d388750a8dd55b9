// What every command of the runner does with a program's file: reading it, and printing one of
// its diagnostics.
#pragma once

#include <iostream>
#include <optional>
#include <string>

#include "nuvra/core/diagnostic.hpp"

namespace nuvra::cli {

// The file's bytes, unchanged, or a one-line reason in `error`. Only regular files are read (a
// FIFO would block and a device never end), and never more than one byte over the source limit:
// the core reports the oversized program itself.
std::optional<std::string> read_source(const std::string& path, std::string& error);

// "FILE:LINE:COLUMN: CODE: message", the hint and the English text, to standard error unless
// told otherwise.
void print_diagnostic(const std::string& file, const Diagnostic& d, std::ostream& out = std::cerr);

}  // namespace nuvra::cli
