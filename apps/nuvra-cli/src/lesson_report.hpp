// `nuvra lesson report FOLDER`: a class folder of hand-ins as a table on the terminal.
#pragma once

#include <string_view>
#include <vector>

namespace nuvra::cli {

inline constexpr std::string_view kReportUsage = "nuvra lesson report [--csv] [--english] FOLDER";

// Prints the table (or with --csv, the spreadsheet form), then the files that could not be read.
// Exit status 0, 1 when a file could not be read, 2 when the folder cannot be.
int lesson_report(const std::vector<std::string_view>& args);

}  // namespace nuvra::cli
