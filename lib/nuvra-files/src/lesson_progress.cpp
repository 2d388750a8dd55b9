/*
 * Keeps the progress of each lesson as a JSON file of its own, named after the lesson's id.
 * Loading gives an empty list when there is no file; a file that cannot be used is moved aside,
 * and the result says where it went or that it stayed. Saving replaces the whole file. Both refuse
 * a malformed id before building a path and hold to the same size limit.
 */
#include "nuvra/files/lesson_progress.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

#include "own_files.hpp"
#include "platform/file_system.hpp"

namespace nuvra::files {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The id becomes a file name, so only lowercase hex digits pass: "../a" and "3F" are refused.
bool is_lesson_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxLessonIdLength &&
         id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Does not check the id; load and save call is_lesson_id first.
fs::path lesson_progress_file(const fs::path& data_dir, std::string_view lesson_id) {
  return data_dir / kLessonProgressFolder / (std::string(lesson_id) + ".json");
}

namespace {

std::optional<TaskProgress> task_from(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto id = json.find("id");
  const auto done = json.find("done");
  const auto program = json.find("program");
  // The `program` key must be present even when no program is kept; null then stands for none.
  if (id == json.end() || !id->is_string() || done == json.end() || !done->is_boolean() ||
      program == json.end() || !(program->is_string() || program->is_null())) {
    return std::nullopt;
  }
  TaskProgress task{id->get<std::string>(), done->get<bool>(), std::nullopt};
  if (program->is_string()) task.program = program->get<std::string>();
  return task;
}

std::optional<std::vector<TaskProgress>> tasks_from(const std::string& text) {
  // With exceptions off, broken JSON gives a discarded value, which the object test below turns
  // away.
  const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto format = parsed.find("format");
  const auto tasks = parsed.find("tasks");
  if (format == parsed.end() || !format->is_number_integer() ||
      format->get<std::int64_t>() != kLessonProgressFormat || tasks == parsed.end() ||
      !tasks->is_array()) {
    return std::nullopt;
  }
  std::vector<TaskProgress> list;
  for (const Json& element : *tasks) {
    auto task = task_from(element);
    // One bad entry rejects the whole list, so the file is set aside intact instead of being
    // loaded in part and overwritten by the next save.
    if (!task) return std::nullopt;
    list.push_back(std::move(*task));
  }
  return list;
}

}  // namespace

std::expected<LessonProgress, Error> load_lesson_progress(const fs::path& data_dir,
                                                          std::string_view lesson_id) {
  if (!is_lesson_id(lesson_id)) return std::unexpected(texts::kBadLessonId);
  const fs::path file = lesson_progress_file(data_dir, lesson_id);
  std::error_code error;
  // Looks at the entry itself, so a dangling link counts as present and goes on to be set aside.
  if (!fs::exists(fs::symlink_status(file, error))) return LessonProgress{};
  const auto text = read_own_file(file, kMaxLessonProgressBytes);
  auto tasks = text ? tasks_from(*text) : std::nullopt;
  if (tasks) return LessonProgress{std::move(*tasks), std::nullopt, std::nullopt};
  Unusable moved = move_unusable(file);
  return LessonProgress{{}, std::move(moved.set_aside), std::move(moved.unreadable)};
}

std::expected<void, Error> save_lesson_progress(const fs::path& data_dir,
                                                std::string_view lesson_id,
                                                const std::vector<TaskProgress>& tasks) {
  if (!is_lesson_id(lesson_id)) return std::unexpected(texts::kBadLessonId);
  Json list = Json::array();
  for (const TaskProgress& task : tasks) {
    list.push_back({{"id", task.task_id},
                    {"done", task.done},
                    {"program", task.program ? Json(*task.program) : Json(nullptr)}});
  }
  const std::string text = Json{{"format", kLessonProgressFormat}, {"tasks", std::move(list)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
  // A larger file would be refused by the next load and set aside.
  if (text.size() > kMaxLessonProgressBytes) return std::unexpected(texts::kProgressTooLarge);
  const fs::path folder = data_dir / kLessonProgressFolder;
  std::error_code error;
  // True only when the folder was just made, so the mode of an existing one stays as it is. Both
  // calls report through `error`, which is tested once below.
  if (fs::create_directories(folder, error))
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) return std::unexpected(error.message());
  return platform::write_whole(lesson_progress_file(data_dir, lesson_id), text, 0600);
}

}  // namespace nuvra::files
