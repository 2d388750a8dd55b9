// A class folder of hand-ins as a table, and the table's words and spreadsheet form.
#include <algorithm>
#include <map>
#include <tuple>

#include "nuvra/files/hand_in.hpp"
#include "platform/file_system.hpp"

namespace nuvra::files {
namespace {

namespace fs = std::filesystem;

bool has_hand_in_extension(const std::string& name) {
  if (name.size() <= kHandInExtension.size() || name.starts_with('.')) return false;
  std::string end = name.substr(name.size() - kHandInExtension.size());
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == kHandInExtension;
}

// What tells columns apart, in the order they are shown: a lesson's tasks by their number, then
// programs without a task by name.
using ColumnKey = std::tuple<bool, std::string, std::string, int, std::string>;

ColumnKey key_of(const HandIn& work) {
  if (!work.task) return {true, "", "", 0, work.program_name};
  return {false, work.lesson->title, work.lesson->id, work.task_number, work.task->id};
}

ClassColumn column_of(const HandIn& work) {
  if (!work.task) return {"", "", "", work.program_name, 0};
  return {work.lesson->id, work.lesson->title, work.task->id, work.task->title, work.task_number};
}

ClassCell cell_of(const HandIn& work, const std::string& file) {
  const auto passed =
      static_cast<std::size_t>(std::count(work.checks.begin(), work.checks.end(), true));
  ClassCell cell{ClassCell::handed_in, passed, work.checks.size(), file, work.handed_in};
  if (work.task && !work.checks.empty())
    cell.state = passed == work.checks.size() ? ClassCell::done : ClassCell::tried;
  return cell;
}

}  // namespace

std::expected<ClassTable, Error> read_class(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::unexpected(error.message());
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return std::unexpected(error.message());
    std::string name = utf8_of(it->path().filename());
    if (has_hand_in_extension(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());

  ClassTable table;
  if (names.size() > kMaxClassFiles) {
    table.files_skipped = names.size() - kMaxClassFiles;
    names.resize(kMaxClassFiles);
  }
  std::map<ColumnKey, std::size_t> columns;
  std::map<std::string, std::map<ColumnKey, ClassCell>> children;
  for (const std::string& name : names) {
    const auto work = read_hand_in(folder / path_of_utf8(name));
    if (!work) {
      table.unreadable.push_back({name, work.error().reason, work.error().detail});
      continue;
    }
    const ColumnKey key = key_of(*work);
    if (!columns.contains(key)) {
      columns[key] = table.columns.size();
      table.columns.push_back(column_of(*work));
    }
    ClassCell& cell = children[work->child][key];
    if (cell.state == ClassCell::missing || work->handed_in >= cell.at) cell = cell_of(*work, name);
  }
  // The columns in their key's order: the map's.
  std::vector<ClassColumn> ordered;
  ordered.reserve(columns.size());
  for (const auto& [key, index] : columns) ordered.push_back(table.columns[index]);
  table.columns = std::move(ordered);
  for (auto& [child, cells] : children) {
    ClassRow row{child, {}};
    for (const auto& [key, index] : columns) {
      const auto found = cells.find(key);
      row.cells.push_back(found == cells.end() ? ClassCell{} : found->second);
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::string cell_text(const ClassCell& cell, Language language) {
  const bool tk = language == Language::turkmen;
  const std::string counts = std::to_string(cell.passed) + "/" + std::to_string(cell.checks);
  switch (cell.state) {
    case ClassCell::done:
      return tk ? "edildi" : "done";
    case ClassCell::tried:
      return (tk ? "synanyşdy " : "tried ") + counts;
    case ClassCell::handed_in:
      return tk ? "tabşyrdy" : "handed in";
    case ClassCell::missing:
      break;
  }
  return tk ? "tabşyrmady" : "not handed in";
}

std::string_view unreadable_text(Unreadable reason, Language language) {
  const bool tk = language == Language::turkmen;
  switch (reason) {
    case Unreadable::not_a_file:
      return tk ? "faýl däl" : "not a file";
    case Unreadable::too_large:
      return tk ? "8 MiB-dan uly" : "larger than 8 MiB";
    case Unreadable::torn:
      return tk ? "faýl bölünipdir" : "the file is torn";
    case Unreadable::foreign:
      return tk ? "tabşyrylan iş däl" : "not a hand-in";
    case Unreadable::hostile:
      return tk ? "faýlyň içi nädogry" : "its content breaks the format";
    case Unreadable::system:
      break;
  }
  return tk ? "okap bolmady" : "could not be read";
}

namespace {

// RFC 4180 quoting; a field a spreadsheet would run as a formula starts with an apostrophe.
std::string csv_field(std::string field) {
  if (!field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
    field.insert(field.begin(), '\'');
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string class_csv(const ClassTable& table, Language language) {
  // The byte-order mark tells spreadsheets the file is UTF-8.
  std::string csv = "\xEF\xBB\xBF" + csv_field(language == Language::turkmen ? "Okuwçy" : "Child");
  for (const ClassColumn& column : table.columns) csv += "," + csv_field(column.title);
  csv += "\r\n";
  for (const ClassRow& row : table.rows) {
    csv += csv_field(row.child);
    for (const ClassCell& cell : row.cells) csv += "," + csv_field(cell_text(cell, language));
    csv += "\r\n";
  }
  return csv;
}

}  // namespace nuvra::files
