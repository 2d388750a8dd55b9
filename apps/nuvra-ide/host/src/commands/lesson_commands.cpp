// Lessons: opening a teacher's pack, checking a child's program against one of its tasks (as a
// run: one at a time, stopped with stop_program), and the child's progress in each pack.
#include <algorithm>
#include <thread>

#include "app/startup.hpp"
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "commands/runs.hpp"
#include "nuvra/core/check.hpp"
#include "nuvra/core/json.hpp"
#include "nuvra/files/lesson_progress.hpp"
#include "nuvra/files/utf8_paths.hpp"
#include "nuvra/files/whole_file.hpp"
#include "updates/digest.hpp"

namespace nuvra::host {
namespace {

namespace fs = std::filesystem;
using runs::failure;

const FileFilter kLessonFilter{"Nuvra sapagy", "nuvra-lesson"};
constexpr const char* kLessonExtensionNeeded =
    "Diňe .nuvra-lesson faýllary sapak hökmünde açylýar.";
constexpr const char* kLessonTooLarge = "Sapak faýly 4 MiB çäginden uly.";
static_assert(LessonLimits::max_pack_bytes == 4'194'304, "kLessonTooLarge names the limit");
constexpr const char* kLessonNotAFile = "Sapak adaty faýl bolmaly.";
constexpr const char* kLessonDamaged = "Sapak faýly nädogry: ";
constexpr const char* kLessonNotOpen = "Bu sapak açyk däl.";
constexpr const char* kNoSuchTask = "Sapakda beýle ýumuş ýok.";

// A pack keeps its progress while the teacher mends a text: it is known by its title and the ids
// of its tasks, not by its bytes or where the stick is mounted.
std::string lesson_id(const Lesson& lesson) {
  std::string identity = lesson.title.tk;
  for (const LessonTask& task : lesson.tasks) identity += '\n' + task.id;
  const std::string digest = updates::sha256_hex(
      {reinterpret_cast<const std::uint8_t*>(identity.data()), identity.size()});
  return digest.substr(0, 32);
}

Json optional_json(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json lesson_json(const Lesson& lesson, const std::string& id, const fs::path& path) {
  Json tasks = Json::array();
  for (const LessonTask& task : lesson.tasks) {
    tasks.push_back({{"id", task.id},
                     {"title", task.title},
                     {"text", task.text},
                     {"start", task.starting_code.value_or("")},
                     {"hints", task.hints},
                     {"checks", task.checks.size()}});
  }
  return {{"lesson_id", id},
          {"path", files::utf8_of(path)},
          {"title", lesson.title.tk},
          {"description", lesson.description.tk},
          {"title_en", optional_json(lesson.title.en)},
          {"description_en", optional_json(lesson.description.en)},
          {"tasks", std::move(tasks)}};
}

CommandResult open_lesson(AppState& state, const fs::path& chosen) {
  if (!is_lesson_path(files::utf8_of(chosen))) return failure(kLessonExtensionNeeded);
  std::error_code error;
  const fs::path path = fs::weakly_canonical(fs::absolute(chosen), error);
  const auto bytes = files::read_regular_file(error ? chosen : path, LessonLimits::max_pack_bytes,
                                              files::Beyond::refuse);
  if (!bytes) {
    switch (bytes.error().kind) {
      case files::ReadFailure::too_large:
        return failure(kLessonTooLarge);
      case files::ReadFailure::directory:
      case files::ReadFailure::not_regular:
        return failure(kLessonNotAFile);
      case files::ReadFailure::system:
        return failure(bytes.error().description);
    }
  }
  auto lesson = read_lesson(*bytes);
  if (!lesson) return failure(kLessonDamaged + describe(lesson.error()));
  const std::string id = lesson_id(*lesson);
  Json answer = lesson_json(*lesson, id, error ? chosen : path);
  auto lessons = lock_member(state.lessons);
  if (!lessons) return failure(lessons.error());
  (**lessons)[id] = std::make_shared<const Lesson>(std::move(*lesson));
  return answer;
}

Json segment_json(const Segment& s) {
  return {{"x1", s.x1}, {"y1", s.y1}, {"x2", s.x2}, {"y2", s.y2}, {"colour", s.colour}};
}

Json segments_json(const std::vector<Segment>& segments) {
  Json list = Json::array();
  for (const Segment& s : segments) list.push_back(segment_json(s));
  return list;
}

constexpr const char* failure_name(CheckVerdict::Failure failure) {
  switch (failure) {
    case CheckVerdict::Failure::None:
      return "none";
    case CheckVerdict::Failure::Output:
      return "output";
    case CheckVerdict::Failure::Drawing:
      return "drawing";
    case CheckVerdict::Failure::Diagnostic:
      return "diagnostic";
    case CheckVerdict::Failure::Unanswered:
      return "unanswered";
    case CheckVerdict::Failure::Budget:
      return "budget";
    case CheckVerdict::Failure::Error:
      return "error";
    case CheckVerdict::Failure::Cancelled:
      return "cancelled";
  }
  return "none";
}

Json range_json(const CharacterRange& range) {
  return Json::array({range.begin, range.end});
}

// What the page shows of one check: for a hidden one only whether it passed.
Json verdict_json(const LessonCheck& wanted, const CheckVerdict& verdict) {
  Json json = {{"passed", verdict.passed},
               {"hidden", wanted.hidden},
               {"answers", wanted.hidden ? Json::array() : Json(wanted.answers)},
               {"failure", failure_name(verdict.failure)},
               {"output", nullptr},
               {"drawing", nullptr},
               {"diagnostic", nullptr},
               {"wanted_diagnostic", nullptr},
               {"unanswered", nullptr}};
  if (wanted.hidden) return json;
  if (verdict.output) {
    const OutputDifference& d = *verdict.output;
    json["output"] = {{"line", d.line},
                      {"expected", optional_json(d.expected)},
                      {"got", optional_json(d.got)},
                      {"expected_range", range_json(d.expected_range)},
                      {"got_range", range_json(d.got_range)}};
  }
  if (verdict.drawing && !verdict.drawing->matches()) {
    const DrawingDifference& d = *verdict.drawing;
    Json recoloured = Json::array();
    for (const auto& pair : d.wrong_colour)
      recoloured.push_back(
          {{"wanted", segment_json(pair.wanted)}, {"drawn", segment_json(pair.drawn)}});
    json["drawing"] = {{"wanted", segments_json(wanted.drawing)},
                       {"drawn", segments_json(verdict.run.drawing)},
                       {"missing", segments_json(d.missing)},
                       {"extra", segments_json(d.extra)},
                       {"reversed", segments_json(d.reversed)},
                       {"wrong_colour", std::move(recoloured)},
                       {"moved_x", d.moved_x},
                       {"moved_y", d.moved_y}};
  }
  if (verdict.diagnostic) json["diagnostic"] = to_json(*verdict.diagnostic);
  if (!verdict.wanted_diagnostic.empty()) json["wanted_diagnostic"] = verdict.wanted_diagnostic;
  json["unanswered"] = optional_json(verdict.unanswered);
  return json;
}

std::expected<std::shared_ptr<const Lesson>, std::string> open_lesson_of(AppState& state,
                                                                         const std::string& id) {
  auto lessons = lock_member(state.lessons);
  if (!lessons) return std::unexpected(lessons.error());
  const auto found = (*lessons)->find(id);
  if (found == (*lessons)->end()) return std::unexpected(kLessonNotOpen);
  return found->second;
}

std::expected<fs::path, std::string> data_folder(AppState& state) {
  auto folder = lock_member(state.data_dir);
  if (!folder) return std::unexpected(folder.error());
  return **folder;
}

}  // namespace

void CommandTable::open_dropped_lesson(const fs::path& path) {
  context_.events.emit("nuvra-lesson-dropped", {{"path", files::utf8_of(path)}});
}

void CommandTable::add_lesson_commands() {
  // A path, or null for the file dialog; null when the dialog was cancelled.
  add("open_lesson", Runs::OnWorker, [](HostContext& host, const Json& args) -> CommandResult {
    const auto path = Arguments("open_lesson", args).optional_text("path");
    if (path) return open_lesson(host.state, files::path_of_utf8(*path));
    const auto chosen = host.dialogs.open_file(kLessonFilter);
    if (!chosen) return Json(nullptr);
    return open_lesson(host.state, *chosen);
  });

  add("startup_lesson", Runs::OnEventLoop, [](HostContext& host, const Json&) -> CommandResult {
    auto lesson = lock_member(host.state.startup_lesson);
    if (!lesson) return failure(lesson.error());
    return **lesson ? Json(files::utf8_of(***lesson)) : Json(nullptr);
  });

  // The task's checks, on as many threads as it has checks (up to the machine's), under the
  // IDE's budgets each. It is the active run until it answers, so stop_program stops it.
  add_prepared(
      "check_task", [](HostContext& host, const Json& args) -> std::expected<Job, std::string> {
        const Arguments read("check_task", args);
        const std::string lesson_id = read.text("lessonId");
        const std::string task_id = read.text("taskId");
        std::string source = read.text("source");
        const std::string run_id = read.text("runId");
        auto lesson = open_lesson_of(host.state, lesson_id);
        if (!lesson) return std::unexpected(lesson.error());
        const auto task = std::ranges::find((*lesson)->tasks, task_id, &LessonTask::id);
        if (task == (*lesson)->tasks.end()) return std::unexpected(kNoSuchTask);
        auto registered = runs::register_run(host, run_id);
        if (!registered) return std::unexpected(registered.error());
        auto snapshot = history::snapshot_for("check_task", args);
        return [&host, lesson = *lesson, &task = *task, source = std::move(source),
                registered = std::move(*registered),
                snapshot = std::move(snapshot)]() -> CommandResult {
          const runs::LaneHold lane(host.state.run_lane);
          if (!lane.held()) return failure(kInternalStateError);
          const std::size_t threads =
              std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, task.checks.size());
          const std::vector<CheckVerdict> verdicts =
              check_task(source, task.checks, runs::kRunLimitsIde, *registered.cancel, threads);
          registered.registration->clear();
          Json checks = Json::array();
          bool passed = true;
          bool cancelled = registered.cancel->load();
          for (std::size_t i = 0; i < verdicts.size(); ++i) {
            passed = passed && verdicts[i].passed;
            cancelled = cancelled || verdicts[i].failure == CheckVerdict::Failure::Cancelled;
            checks.push_back(verdict_json(task.checks[i], verdicts[i]));
          }
          if (snapshot) {
            history::record(host, *snapshot, source,
                            history::outcome_of(verdicts, passed && !cancelled));
          }
          return Json{{"passed", passed && !cancelled},
                      {"cancelled", cancelled},
                      {"checks", std::move(checks)}};
        };
      });

  add("lesson_progress", Runs::OnWorker, [](HostContext& host, const Json& args) -> CommandResult {
    const std::string id = Arguments("lesson_progress", args).text("lessonId");
    const auto folder = data_folder(host.state);
    if (!folder) return failure(folder.error());
    const auto progress = files::load_lesson_progress(*folder, id);
    if (!progress) return failure(progress.error());
    Json tasks = Json::array();
    for (const files::TaskProgress& task : progress->tasks) {
      tasks.push_back(
          {{"id", task.task_id}, {"done", task.done}, {"program", optional_json(task.program)}});
    }
    const auto path_or_null = [](const std::optional<fs::path>& path) {
      return path ? Json(files::utf8_of(*path)) : Json(nullptr);
    };
    return Json{{"tasks", std::move(tasks)},
                {"set_aside", path_or_null(progress->set_aside)},
                {"unreadable", path_or_null(progress->unreadable)}};
  });

  // The whole of a pack's progress, replacing what was kept.
  add("save_lesson_progress", Runs::OnWorker,
      [](HostContext& host, const Json& args) -> CommandResult {
        const Arguments read("save_lesson_progress", args);
        const std::string id = read.text("lessonId");
        std::vector<files::TaskProgress> tasks;
        for (const Json& element : read.list("tasks")) {
          const Arguments task("save_lesson_progress", element);
          tasks.push_back({task.text("id"), task.flag("done"), task.optional_text("program")});
        }
        const auto folder = data_folder(host.state);
        if (!folder) return failure(folder.error());
        if (auto saved = files::save_lesson_progress(*folder, id, tasks); !saved)
          return failure(saved.error());
        return Json(nullptr);
      });
}

}  // namespace nuvra::host
