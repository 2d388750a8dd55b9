/*
 * Parses a teacher's text files into TaskFile and LessonFile, stopping at the first error and
 * naming its line where there is one. lines_of cuts the text into views whose index plus one is
 * the line's number; they are valid only as long as the caller's text, so what goes into the
 * results is copied to strings. A task file is read in two halves: the title and text up to the
 * "---" line, then settings in any order. Defaults are filled in last, once it is known what the
 * file left out.
 */
#include "lesson/task_file.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

namespace nuvra::cli {
namespace {

// The words are compared byte for byte, so upper case or another Unicode form of the same letters
// is not found.
constexpr std::array<std::pair<std::string_view, Comparison>, 5> kComparisonWords = {{
    {"çykyş", Comparison::Output},
    {"çykyş-takmyn", Comparison::LooseOutput},
    {"çyzgy", Comparison::Drawing},
    {"şekil", Comparison::Shape},
    {"ýalňyşlyk", Comparison::Diagnostic},
}};

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The file's lines, without a byte-order mark and with the carriage returns of CR LF removed.
std::vector<std::string_view> lines_of(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Text that ends in a line feed gives no extra empty line: with or without it after the last
    // line, two lines of text give two entries.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The lines joined, blank lines at the start and the end left out.
std::string joined(std::span<const std::string_view> lines) {
  // Only the two ends are cut: blank lines in between and the indentation of each line stay as
  // written.
  std::size_t first = 0, last = lines.size();
  while (first < last && trim(lines[first]).empty()) ++first;
  while (last > first && trim(lines[last - 1]).empty()) --last;
  std::string out;
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) out += '\n';
    out += lines[i];
  }
  return out;
}

// The value after "key:", or nothing when the line is not that key's.
std::optional<std::string_view> value_of(std::string_view line, std::string_view key) {
  // The emptiness test keeps line[key.size()] in range. The colon must follow the key directly:
  // for the key "giriz", "giriz: Aýna | 9" gives "Aýna | 9", and "giriz : 9" gives nothing.
  if (!line.starts_with(key) || line.substr(key.size()).empty() || line[key.size()] != ':') {
    return std::nullopt;
  }
  return trim(line.substr(key.size() + 1));
}

// The result has one part more than there are separators, so it is never empty: "Aýna | 9" split
// at " | " gives "Aýna" and "9", and an empty value gives one empty string.
std::vector<std::string> split(std::string_view value, std::string_view separator) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t at = value.find(separator);
    parts.emplace_back(trim(value.substr(0, at)));
    if (at == std::string_view::npos) break;
    value.remove_prefix(at + separator.size());
  }
  return parts;
}

// std::unexpected converts to the std::expected of either parser, so both can return this
// directly.
std::unexpected<TextFileError> error_at(std::size_t line, std::string message) {
  return std::unexpected(TextFileError{line, std::move(message)});
}

}  // namespace

std::expected<TaskFile, TextFileError> parse_task_file(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  TaskFile task;
  if (lines.empty() || trim(lines[0]).empty()) return error_at(1, "the first line is the title");
  task.title = std::string(trim(lines[0]));
  // The size test also makes lines.begin() + 2 valid for the search below.
  if (lines.size() < 2 || !trim(lines[1]).empty()) {
    return error_at(2, "a blank line follows the title");
  }
  // The line is not trimmed here, so dashes with blanks around them count as part of the text.
  const auto dashes = std::find(lines.begin() + 2, lines.end(), "---");
  if (dashes == lines.end()) return error_at(0, "no line \"---\" ends the task's text");
  task.text = joined(std::span(lines.begin() + 2, dashes));

  bool compared = false;
  for (auto it = dashes + 1; it != lines.end(); ++it) {
    const std::size_t number = static_cast<std::size_t>(it - lines.begin()) + 1;
    const std::string_view line = trim(*it);
    if (line.empty()) continue;
    if (const auto value = value_of(line, "barla")) {
      if (compared) return error_at(number, "\"barla:\" is given twice");
      compared = true;
      for (const std::string& word : split(*value, ",")) {
        const auto found = std::ranges::find(kComparisonWords, word,
                                             &std::pair<std::string_view, Comparison>::first);
        if (found == kComparisonWords.end()) {
          return error_at(number, "\"" + word +
                                      "\" is not one of çykyş, çykyş-takmyn, çyzgy, şekil, "
                                      "ýalňyşlyk");
        }
        if (std::ranges::find(task.compare, found->second) != task.compare.end()) {
          return error_at(number, "\"" + word + "\" is given twice");
        }
        task.compare.push_back(found->second);
      }
      const auto has = [&](Comparison c) {
        return std::ranges::find(task.compare, c) != task.compare.end();
      };
      // Tested once the whole list is read, so the order of the two words does not matter.
      if (has(Comparison::Output) && has(Comparison::LooseOutput)) {
        return error_at(number, "çykyş and çykyş-takmyn cannot both be compared");
      }
      if (has(Comparison::Drawing) && has(Comparison::Shape)) {
        return error_at(number, "çyzgy and şekil cannot both be compared");
      }
    } else if (const auto answers = value_of(line, "giriz")) {
      // The pack's bounds, said here where the line can be named.
      if (task.checks.size() == LessonLimits::max_checks) {
        return error_at(
            number, "more than " + std::to_string(LessonLimits::max_checks) + " \"giriz:\" lines");
      }
      // An empty `giriz:` makes a check with one empty answer, unlike the default check below,
      // which has no answers at all.
      task.checks.push_back(split(*answers, " | "));
      if (task.checks.back().size() > LessonLimits::max_answers) {
        return error_at(number,
                        "more than " + std::to_string(LessonLimits::max_answers) + " answers");
      }
    } else if (line == "gizlin") {
      task.hidden = true;
    } else if (const auto file = value_of(line, "başlangyç")) {
      if (task.starting_file) return error_at(number, "\"başlangyç:\" is given twice");
      if (file->empty()) return error_at(number, "\"başlangyç:\" names no file");
      task.starting_file = std::string(*file);
    } else if (const auto hint = value_of(line, "maslahat")) {
      if (hint->empty()) return error_at(number, "\"maslahat:\" has no text");
      if (task.hints.size() == LessonLimits::max_hints) {
        return error_at(number, "more than " + std::to_string(LessonLimits::max_hints) +
                                    " \"maslahat:\" lines");
      }
      task.hints.emplace_back(*hint);
    } else {
      return error_at(number, "unknown line \"" + std::string(line) + "\"");
    }
  }
  // Without `barla:` the output is compared, and without `giriz:` there is one check with no
  // answers, so neither list is empty in a returned task.
  if (task.compare.empty()) task.compare.push_back(Comparison::Output);
  if (task.checks.empty()) task.checks.emplace_back();
  return task;
}

std::expected<LessonFile, TextFileError> parse_lesson_file(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  if (lines.empty() || trim(lines[0]).empty()) return error_at(1, "the first line is the title");
  // No blank line is required after the title here. A file with only a title leaves an empty span
  // and so an empty description.
  return LessonFile{std::string(trim(lines[0])), joined(std::span(lines).subspan(1))};
}

}  // namespace nuvra::cli
