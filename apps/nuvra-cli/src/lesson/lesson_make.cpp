// `nuvra lesson make`: a teacher's folder of task files and solutions made into one pack.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "lesson/subcommands.hpp"
#include "lesson/task_file.hpp"
#include "nuvra/core/check.hpp"
#include "nuvra/core/text.hpp"
#include "nuvra/files/utf8_paths.hpp"
#include "nuvra/files/whole_file.hpp"
#include "program_file.hpp"

namespace nuvra::cli {
namespace {

namespace fs = std::filesystem;
using files::path_of_utf8;
using files::utf8_of;

// Each text file may on its own be as large as a whole pack.
constexpr std::size_t kMaxTextFileBytes = LessonLimits::max_pack_bytes;

// Reads and judges the folder's files, telling each problem as it finds it.
class PackMaker {
 public:
  // Only a reference to the flag is kept, so `cancel` must outlive the maker.
  PackMaker(fs::path folder, const std::atomic<bool>& cancel)
      : folder_(std::move(folder)), cancel_(cancel) {}

  // Goes on after a problem so that one run covers all the task files: a task that fails is left
  // out, and failed_ then makes the result empty. A cancel is seen between two tasks, and the last
  // test catches one that came during the final task.
  std::optional<Lesson> make() {
    Lesson lesson;
    read_lesson_text(lesson);
    for (const std::string& name : task_names()) {
      if (cancel_.load()) return std::nullopt;
      if (auto task = read_task(name)) lesson.tasks.push_back(std::move(*task));
    }
    // Said only when nothing else went wrong: after a failed task the list can be empty although
    // there are .task files.
    if (lesson.tasks.empty() && !failed_) problem(shown(folder_) + ": no .task files");
    if (failed_ || cancel_.load()) return std::nullopt;
    return lesson;
  }

 private:
  std::string shown(const fs::path& path) const { return utf8_of(path); }

  // Sets failed_, which nothing resets, so a single message is enough to keep the pack from being
  // made.
  void problem(const std::string& message) {
    std::cerr << message << '\n';
    failed_ = true;
  }

  // A text file of the folder, or nothing (and the problem told); a missing optional one is
  // nothing without a problem.
  std::optional<std::string> text_file(const std::string& name, bool optional = false) {
    const fs::path path = folder_ / path_of_utf8(name);
    std::error_code error;
    if (optional && !fs::exists(path, error)) return std::nullopt;
    const auto bytes = files::read_regular_file(path, kMaxTextFileBytes, files::Beyond::refuse);
    if (!bytes) {
      problem(shown(path) + ": " +
              (bytes.error().kind == files::ReadFailure::too_large     ? "larger than 4 MiB"
               : bytes.error().kind == files::ReadFailure::not_regular ? "not a regular file"
               : bytes.error().kind == files::ReadFailure::directory   ? "a folder"
                                                                     : bytes.error().description));
      return std::nullopt;
    }
    if (!is_valid_utf8(*bytes)) {
      problem(shown(path) + ": not UTF-8 text");
      return std::nullopt;
    }
    return *bytes;
  }

  std::optional<std::string> program(const std::string& name) {
    std::string error;
    auto source = read_source(utf8_of(folder_ / path_of_utf8(name)), error);
    if (!source) problem(error);
    return source;
  }

  void text_problem(const std::string& name, const TextFileError& e) {
    problem(shown(folder_ / path_of_utf8(name)) + (e.line ? ":" + std::to_string(e.line) : "") +
            ": " + e.message);
  }

  void read_lesson_text(Lesson& lesson) {
    // Reads and parses one of the two lesson files. Nothing comes back both for a missing optional
    // file and for a faulty one, but the second has already been told through problem(), so the
    // code below need not tell them apart.
    const auto pair = [&](const std::string& name, bool optional) -> std::optional<LessonFile> {
      const auto text = text_file(name, optional);
      if (!text) return std::nullopt;
      auto parsed = parse_lesson_file(*text);
      if (!parsed) text_problem(name, parsed.error());
      return parsed ? std::optional(*parsed) : std::nullopt;
    };
    if (const auto tk = pair("lesson.txt", false)) {
      lesson.title.tk = tk->title;
      lesson.description.tk = tk->description;
    }
    if (const auto en = pair("lesson.en.txt", true)) {
      lesson.title.en = en->title;
      lesson.description.en = en->description;
    }
  }

  // The names of the folder's task files, without ".task", in byte order.
  std::vector<std::string> task_names() {
    std::vector<std::string> names;
    std::error_code error;
    // With an error_code, a failure to open or advance ends the loop instead of throwing. It is
    // told after the loop, and the names found so far are still judged.
    for (auto it = fs::directory_iterator(folder_, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      const std::string name = utf8_of(it->path().filename());
      // A file called just ".task" has no name left and is passed over; "a.task" gives "a".
      if (name.size() > 5 && name.ends_with(".task"))
        names.push_back(name.substr(0, name.size() - 5));
    }
    if (error) problem(shown(folder_) + ": " + error.message());
    // directory_iterator promises no order, so sorting is what fixes the order of the tasks in the
    // pack. Bytes are compared, so "task10" comes before "task2".
    std::ranges::sort(names);
    return names;
  }

  // Builds a task from NAME.task, its solution NAME.zh and, if one is named, the starting code.
  // What a check wants is not written in the task file: record_check gets it from the solution and
  // the answers of that check. A problem at any step is told where it arises, and the whole task
  // is dropped.
  std::optional<LessonTask> read_task(const std::string& name) {
    const std::string task_name = name + ".task";
    const auto text = text_file(task_name);
    if (!text) return std::nullopt;
    const auto parsed = parse_task_file(*text);
    if (!parsed) {
      text_problem(task_name, parsed.error());
      return std::nullopt;
    }
    const std::string solution_name = name + ".zh";
    const auto solution = program(solution_name);
    if (!solution) return std::nullopt;

    LessonTask task;
    task.id = name;
    task.title = parsed->title;
    task.text = parsed->text;
    task.hints = parsed->hints;
    if (parsed->starting_file) {
      task.starting_code = program(*parsed->starting_file);
      if (!task.starting_code) return std::nullopt;
    }
    bool all_made = true;
    for (std::size_t i = 0; i < parsed->checks.size(); ++i) {
      auto made =
          record_check(*solution, parsed->checks[i], parsed->compare, kIdeRunLimits, cancel_);
      if (!made) {
        // The check's number is passed only when there are several; 0 makes refused() leave it
        // out. The loop goes on, so the remaining checks are judged too.
        refused(solution_name, parsed->checks.size() > 1 ? i + 1 : 0, parsed->checks[i],
                made.error());
        all_made = false;
        continue;
      }
      // `gizlin` holds for the whole task file, while the pack keeps the flag per check.
      made->hidden = parsed->hidden;
      task.checks.push_back(std::move(*made));
    }
    if (!all_made) return std::nullopt;
    return task;
  }

  // Why a solution cannot say what its task wants.
  void refused(const std::string& solution, std::size_t check,
               const std::vector<std::string>& answers, const CheckVerdict& verdict) {
    using Failure = CheckVerdict::Failure;
    const std::string file = shown(folder_ / path_of_utf8(solution));
    const std::string with = check ? " (check " + std::to_string(check) + ")" : "";
    // The named cases say everything in their own message and return. The others share the message
    // after the switch, followed by the diagnostic if there is one.
    switch (verdict.failure) {
      case Failure::Unanswered:
        problem(file + with + ": asks more questions than the " + std::to_string(answers.size()) +
                " answers given; unanswered: \"" + verdict.unanswered.value_or("") + "\"");
        return;
      case Failure::Diagnostic:
        problem(file + with + ": ends without a diagnostic, and ýalňyşlyk is what is compared");
        return;
      case Failure::Cancelled:
        problem(file + ": stopped");
        return;
      default:
        break;
    }
    problem(file + with +
            (verdict.failure == Failure::Budget ? ": hits a budget" : ": the solution fails"));
    if (verdict.diagnostic) print_diagnostic(file, *verdict.diagnostic);
  }

  fs::path folder_;
  const std::atomic<bool>& cancel_;
  bool failed_ = false;
};

}  // namespace

int make_lesson(const LessonArguments& args, const std::atomic<bool>& cancel) {
  if (args.size() != 2) return unusable("Usage: nuvra lesson make FOLDER OUT.nuvra-lesson");
  const fs::path folder = path_of_utf8(args[0]);
  const fs::path out = path_of_utf8(args[1]);
  std::error_code error;
  if (!fs::is_directory(folder, error)) return unusable(std::string(args[0]) + ": not a folder");
  // A missing file means a new pack, and `none` is what status() gives when it fails; both go on,
  // and a real obstacle shows up in the write. A folder stops here, before any solution is run.
  const auto type = fs::status(out, error).type();
  if (type != fs::file_type::regular && type != fs::file_type::not_found &&
      type != fs::file_type::none) {
    return unusable(std::string(args[1]) + ": not a regular file");
  }

  const auto lesson = PackMaker(folder, cancel).make();
  // Without a cancel, PackMaker has already told the problems, so only the status is left to give.
  if (!lesson) return cancel.load() ? unusable("stopped") : kLessonFailed;
  const std::string bytes = write_lesson(*lesson);
  // The pack is read back as the IDE will read it: whatever it would refuse is not written.
  if (const auto read = read_lesson(bytes); !read) {
    std::cerr << args[1] << ": " << describe(read.error()) << '\n';
    return kLessonFailed;
  }
  if (const auto written = files::write_whole_file(out, bytes); !written) {
    return unusable(std::string(args[1]) + ": " + written.error());
  }
  std::size_t checks = 0;
  for (const LessonTask& t : lesson->tasks) checks += t.checks.size();
  std::cout << args[1] << ": " << lesson->tasks.size() << " tasks, " << checks << " checks\n";
  return kLessonOk;
}

}  // namespace nuvra::cli
