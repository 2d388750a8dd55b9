// `nuvra lesson report FOLDER`: a class folder of hand-ins as a table on the terminal.
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

#include "lesson/subcommands.hpp"
#include "nuvra/files/hand_in.hpp"
#include "nuvra/files/utf8_paths.hpp"

namespace nuvra::cli {
namespace {

using files::Language;

constexpr std::string_view kReportUsage = "Usage: nuvra lesson report [--csv] [--english] FOLDER";

std::size_t width_of(std::string_view text) {
  // Each character but the continuation bytes of UTF-8; the names hold no control characters.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx. "Okuwçy" is 7 bytes, with ç as C3 A7; A7 is not
    // counted, which leaves 6.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The table with its columns padded to their widest entry.
void print_table(const files::ClassTable& table, Language language) {
  // The heading and the rows are turned into text first, because a column's width is known only
  // when its last cell is made.
  std::vector<std::vector<std::string>> lines;
  lines.push_back({language == Language::turkmen ? "Okuwçy" : "Child"});
  for (const files::ClassColumn& column : table.columns) lines[0].push_back(column.title);
  for (const files::ClassRow& row : table.rows) {
    std::vector<std::string> line{row.child};
    for (const files::ClassCell& cell : row.cells) line.push_back(files::cell_text(cell, language));
    lines.push_back(std::move(line));
  }
  // There is one width per entry of the heading, so a row must not have more cells than the table
  // has columns, or widths[i] would be out of range.
  std::vector<std::size_t> widths(lines[0].size(), 0);
  for (const auto& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i)
      widths[i] = std::max(widths[i], width_of(line[i]));
  }
  for (const auto& line : lines) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
      out += line[i];
      // Two spaces part the columns: in a column 6 wide, a 3-character entry is followed by 5. The
      // last entry is not padded.
      if (i + 1 < line.size()) out += std::string(widths[i] - width_of(line[i]) + 2, ' ');
    }
    std::cout << out << '\n';
  }
}

// The caller chooses the stream: standard error beside CSV, standard output below the table.
void print_unreadable(std::ostream& out, const files::ClassTable& table, Language language) {
  if (table.unreadable.empty() && table.files_skipped == 0) return;
  out << (language == Language::turkmen ? "Okap bolmady:" : "Could not be read:") << '\n';
  for (const files::UnreadableFile& file : table.unreadable) {
    out << "  " << file.file << ": " << files::unreadable_text(file.reason, language) << " ("
        << file.detail << ")\n";
  }
  if (table.files_skipped != 0) {
    out << "  " << table.files_skipped
        << (language == Language::turkmen ? " faýl: bukjada faýl köp" : " files: too many files")
        << '\n';
  }
}

}  // namespace

// The options may stand before or after the folder and may be repeated; a second folder or an
// unknown option gives the usage line. The cancel flag is unnamed because it is not looked at
// here.
int report_class(const LessonArguments& args, const std::atomic<bool>&) {
  bool csv = false;
  Language language = Language::turkmen;
  std::optional<std::string_view> folder;
  for (const std::string_view arg : args) {
    if (arg == "--csv") {
      csv = true;
    } else if (arg == "--english") {
      language = Language::english;
    } else if (!arg.starts_with("--") && !folder) {
      folder = arg;
    } else {
      return unusable(kReportUsage);
    }
  }
  if (!folder) return unusable(kReportUsage);
  const auto table = files::read_class(files::path_of_utf8(*folder));
  if (!table) return unusable(std::string(*folder) + ": " + table.error());
  if (csv) {
    // Standard output carries only the CSV, so it can be redirected to a file while unreadable
    // files are still told on standard error.
    std::cout << files::class_csv(*table, language);
    print_unreadable(std::cerr, *table, language);
  } else {
    print_table(*table, language);
    if (!table->unreadable.empty()) std::cout << '\n';
    print_unreadable(std::cout, *table, language);
  }
  return table->unreadable.empty() ? kLessonOk : kLessonFailed;
}

}  // namespace nuvra::cli
