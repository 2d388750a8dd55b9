// Work handed in to a folder, and a class folder seen as a table, read-only.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "history/snapshots.hpp"
#include "nuvra/files/hand_in.hpp"
#include "nuvra/files/utf8_paths.hpp"
#include "nuvra/files/whole_file.hpp"

namespace nuvra::host {
namespace {

namespace fs = std::filesystem;
using files::ClassCell;

const FileFilter kCsvFilter{"CSV", "csv"};
constexpr const char* kCsvName = "synp.csv";
constexpr const char* kNameFirst = "Ilki adyňy ýaz.";
constexpr const char* kNotAHandIn = "Bu faýl tabşyrylan iş däl.";
constexpr const char* kCsvNeeded = ".csv giňeltmesi gerek.";
// The history's texts a hand-in takes, newest first, within the file's limit.
constexpr std::size_t kMaxHistoryBytes = std::size_t{6} * 1024 * 1024;

std::optional<files::HandInPart> part_of(const Json& args, const char* key) {
  if (!args.contains(key) || args.at(key).is_null()) return std::nullopt;
  const Arguments part("hand_in", args.at(key));
  return files::HandInPart{part.text("id"), part.text("title")};
}

files::HandIn work_of(const Json& args) {
  const Arguments read("hand_in", args);
  files::HandIn work;
  work.child = read.text("child");
  work.handed_in = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  work.lesson = part_of(args, "lesson");
  work.task = part_of(args, "task");
  if (work.task) {
    work.task_number = static_cast<int>(std::min<std::uint64_t>(
        Arguments("hand_in", args.at("task")).unsigned_integer("number"), 100'000));
  }
  work.program_name = read.text("name");
  work.program = read.text("content");
  if (args.contains("checks")) {
    for (const Json& passed : read.list("checks")) {
      if (!passed.is_boolean())
        throw ArgumentError("invalid args `checks` for command `hand_in`: expected booleans");
      work.checks.push_back(passed.get<bool>());
    }
  }
  return work;
}

// The tab's history as the snapshot store keeps it, oldest first.
std::vector<files::HandInSnapshot> history_of(HostContext& host, const Json& args) {
  const auto tab = history::snapshot_for("hand_in", args);
  if (!tab) return {};
  const std::string owner = history::owner_of(host.state, *tab);
  std::vector<files::HandInSnapshot> snapshots;
  history::read(host, [&](const files::SnapshotStore& store) {
    const std::vector<files::Snapshot> list = store.list(owner);
    std::size_t bytes = 0;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      auto text = store.text(owner, it->id);
      if (!text) break;
      bytes += text->size();
      if (bytes > kMaxHistoryBytes) break;
      snapshots.push_back({it->at_ms, std::move(*text), it->outcome});
    }
  });
  std::reverse(snapshots.begin(), snapshots.end());
  return snapshots;
}

std::string_view state_name(ClassCell::State state) {
  switch (state) {
    case ClassCell::done:
      return "done";
    case ClassCell::tried:
      return "tried";
    case ClassCell::handed_in:
      return "handedIn";
    case ClassCell::missing:
      break;
  }
  return "missing";
}

Json table_json(const fs::path& folder, const files::ClassTable& table) {
  Json columns = Json::array();
  for (const files::ClassColumn& c : table.columns) {
    columns.push_back({{"lessonId", c.lesson_id},
                       {"lessonTitle", c.lesson_title},
                       {"taskId", c.task_id},
                       {"title", c.title},
                       {"number", c.number}});
  }
  Json rows = Json::array();
  for (const files::ClassRow& row : table.rows) {
    Json cells = Json::array();
    for (const ClassCell& cell : row.cells) {
      cells.push_back({{"state", state_name(cell.state)},
                       {"passed", cell.passed},
                       {"checks", cell.checks},
                       {"file", cell.file},
                       {"at", cell.at}});
    }
    rows.push_back({{"child", row.child}, {"cells", std::move(cells)}});
  }
  Json unreadable = Json::array();
  for (const files::UnreadableFile& u : table.unreadable) {
    unreadable.push_back(
        {{"file", u.file}, {"reason", files::unreadable_name(u.reason)}, {"detail", u.detail}});
  }
  return {{"folder", files::utf8_of(folder)},
          {"columns", std::move(columns)},
          {"rows", std::move(rows)},
          {"unreadable", std::move(unreadable)},
          {"skipped", table.files_skipped}};
}

// The class folder the page names, or the one the person picks; none when they cancel.
std::optional<fs::path> class_folder(HostContext& host, const Json& args, const char* command) {
  if (const auto folder = Arguments(command, args).optional_text("folder"))
    return files::path_of_utf8(*folder);
  return host.dialogs.pick_folder(std::nullopt);
}

}  // namespace

void CommandTable::add_class_commands() {
  // Null when the person cancels the folder dialog; else where the work was written.
  add("hand_in", Runs::OnWorker, [](HostContext& host, const Json& args) -> CommandResult {
    files::HandIn work = work_of(args);
    if (work.child.find_first_not_of(" \t") == std::string::npos)
      return std::unexpected(kNameFirst);
    const auto folder = host.dialogs.pick_folder(std::nullopt);
    if (!folder) return Json(nullptr);
    work.snapshots = history_of(host, args);
    const auto written = files::write_hand_in(*folder, work);
    if (!written) return std::unexpected(written.error());
    return Json{{"path", files::utf8_of(*written)}, {"file", files::utf8_of(written->filename())}};
  });

  add("open_class", Runs::OnWorker, [](HostContext& host, const Json& args) -> CommandResult {
    const auto folder = class_folder(host, args, "open_class");
    if (!folder) return Json(nullptr);
    const auto table = files::read_class(*folder);
    if (!table) return std::unexpected(table.error());
    return table_json(*folder, *table);
  });

  // One child's hand-in, to be shown read-only: only a hand-in's own name in the folder.
  add("class_work", Runs::OnWorker, [](HostContext&, const Json& args) -> CommandResult {
    const Arguments read("class_work", args);
    const fs::path folder = files::path_of_utf8(read.text("folder"));
    const fs::path file = files::path_of_utf8(read.text("file"));
    if (file != file.filename() || file.extension() != files::kHandInExtension ||
        file.string().starts_with('.'))
      return std::unexpected(kNotAHandIn);
    const auto work = files::read_hand_in(folder / file);
    if (!work) {
      return std::unexpected(
          std::string(files::unreadable_text(work.error().reason, files::Language::turkmen)) +
          ": " + work.error().detail);
    }
    return files::hand_in_json(*work);
  });

  // False when the person cancels the save dialog.
  add("save_class_csv", Runs::OnWorker, [](HostContext& host, const Json& args) -> CommandResult {
    const Arguments read("save_class_csv", args);
    const fs::path folder = files::path_of_utf8(read.text("folder"));
    const auto language =
        read.text("language") == "en" ? files::Language::english : files::Language::turkmen;
    const auto table = files::read_class(folder);
    if (!table) return std::unexpected(table.error());
    const auto chosen = host.dialogs.save_file(kCsvFilter, kCsvName, folder);
    if (!chosen) return Json(false);
    if (!files::has_extension(*chosen, kCsvFilter.extension)) return std::unexpected(kCsvNeeded);
    if (auto written = files::write_whole_file(*chosen, files::class_csv(*table, language));
        !written)
      return std::unexpected(written.error());
    return Json(true);
  });
}

}  // namespace nuvra::host
