/*
 * Dispatches `nuvra lesson` through one table that holds each subcommand's name, function and help
 * text. lesson_command looks up the first argument there and hands the rest to the function, whose
 * exit status it returns; no argument or an unknown name ends in the usage line. lesson_help joins
 * the help texts of the same table, so a new entry is both run and listed.
 */
#include "lesson/lesson_command.hpp"

#include <array>
#include <iostream>

#include "lesson/subcommands.hpp"

namespace nuvra::cli {
namespace {

struct Subcommand {
  std::string_view name;
  int (*run)(const LessonArguments&, const std::atomic<bool>&);
  std::string_view help;
};

constexpr std::array kSubcommands = {
    Subcommand{
        "make", make_lesson,
        "  nuvra lesson make FOLDER OUT.nuvra-lesson\n"
        "                     make a lesson pack from a teacher's folder: lesson.txt (the\n"
        "                     title, then the description; lesson.en.txt likewise in\n"
        "                     English, if there is one) and for each task NAME.task and\n"
        "                     its solution NAME.zh, in the order of their names. Each\n"
        "                     solution runs with the IDE's budgets and its answers; what it\n"
        "                     gives is what the task wants. Nothing is written on any error\n"
        "                     (exit 1, each named with its file and line)\n"},
    Subcommand{"check", check_lesson,
               "  nuvra lesson check PACK FILE.zh --task NAME\n"
               "                     run the task's checks on the program and print each verdict\n"
               "                     and what differs (exit 0 when all pass, 1 when one fails, 2\n"
               "                     for a pack, task or file that cannot be used)\n"},
    Subcommand{"report", report_class,
               "  nuvra lesson report [--csv] [--english] FOLDER\n"
               "                     the class's hand-ins in the folder as a table: a line per\n"
               "                     child, a column per task (--csv: for a spreadsheet; exit 1\n"
               "                     when a file cannot be read, listed with its reason)\n"},
};

}  // namespace

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be local to this file.
const std::string_view kLessonUsage =
    "nuvra lesson make FOLDER OUT.nuvra-lesson | nuvra lesson check PACK FILE.zh --task NAME | "
    "nuvra lesson report [--csv] [--english] FOLDER";

std::string lesson_help() {
  std::string help;
  for (const Subcommand& s : kSubcommands) help += s.help;
  return help;
}

// Returning the status lets a caller tell the reason and leave in one statement: `return
// unusable(...)`.
int unusable(std::string_view message) {
  std::cerr << message << '\n';
  return kLessonUnusable;
}

int lesson_command(const std::vector<std::string_view>& args, const std::atomic<bool>& cancel) {
  if (!args.empty()) {
    for (const Subcommand& s : kSubcommands) {
      // The braces build a new vector without the subcommand's name; its string views still point
      // at the caller's text.
      if (s.name == args.front()) return s.run({args.begin() + 1, args.end()}, cancel);
    }
  }
  return unusable(std::string("Usage: ") + std::string(kLessonUsage));
}

}  // namespace nuvra::cli
