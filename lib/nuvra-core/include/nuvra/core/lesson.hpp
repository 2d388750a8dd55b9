// A lesson pack: the tasks a teacher hands out, and for each the checks a child's program must
// pass. One UTF-8 JSON file, read whole or refused whole.
//
//   std::expected<Lesson, LessonError> lesson = read_lesson(bytes);   // never half a lesson
//   if (!lesson) show(describe(lesson.error()));                      // field and task named
//   std::string bytes = write_lesson(*lesson);                        // read_lesson gives it back
//
// The file, format 1 (fields in this order when written; "en", "start", "hints", "answers" and
// "hidden" may be left out; "output", "drawing" and "diagnostic" are there for the comparisons
// that use them, each segment [x1, y1, x2, y2, colour]):
//   {"format": 1, "title": {"tk": "...", "en": "..."}, "description": {"tk": "...", "en": "..."},
//    "tasks": [{"id": "sana", "title": "...", "text": "...", "start": "...", "hints": ["..."],
//               "checks": [{"answers": ["Aýna"], "compare": ["output", "drawing"],
//                           "output": "1\n", "drawing": [[0, 0, 0, -100, "#3b82f6"]],
//                           "diagnostic": "E202", "hidden": true}]}]}
//
// Every text in a pack is plain text: it is kept as written (markup included) and must be shown
// as text, never interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nuvra/core/observer.hpp"

namespace nuvra {

// The format this version reads and writes; packs of a later format are refused, not guessed at.
inline constexpr int kLessonFormat = 1;

// The extension of a pack's file.
inline constexpr std::string_view kLessonExtension = ".nuvra-lesson";

// Bounds that keep a hostile pack from taking the reader's memory or the page's patience. A
// text's bounds are in bytes; a check's wanted output and drawing are those a run may give.
struct LessonLimits {
  static constexpr std::size_t max_pack_bytes = 4'194'304;  // 4 MiB
  static constexpr std::size_t max_tasks = 500;
  static constexpr std::size_t max_checks = 20;     // per task
  static constexpr std::size_t max_hints = 20;      // per task
  static constexpr std::size_t max_answers = 1000;  // per check
  static constexpr std::size_t max_answer_bytes = 65'536;
  static constexpr std::size_t max_id_bytes = 64;
  static constexpr std::size_t max_title_bytes = 500;
  static constexpr std::size_t max_text_bytes = 65'536;     // a description, task text or hint
  static constexpr std::size_t max_code_bytes = 1'048'576;  // starting code: a program's limit
  static constexpr std::size_t max_output_bytes = 262'144;
  static constexpr std::size_t max_segments = 10'000;
  static constexpr std::size_t max_depth = 16;  // of nested arrays and objects
};

// A text in Turkmen and, when the teacher gave one, English.
struct LessonText {
  std::string tk;
  std::optional<std::string> en;
  friend bool operator==(const LessonText&, const LessonText&) = default;
};

// What a check compares; a check may compare several at once.
enum class Comparison {
  Output,       // "output": the output exactly
  LooseOutput,  // "output-loose": line ends, blanks at line ends and letter case ignored
  Drawing,      // "drawing": the same segments in any order and direction, within 0.5 units
  Shape,        // "shape": the same, after moving the drawing as a whole
  Diagnostic,   // "diagnostic": the run ends with the wanted diagnostic code
};

// A segment of a drawing; the colour as the drawing writes it ("#3b82f6").
using Segment = ObservedSegment;

// One run of the child's program with fixed answers, and what it must give.
struct LessonCheck {
  std::vector<std::string> answers;  // to the program's questions, in order
  std::vector<Comparison> compare;   // at least one, each once, not both ways of output or drawing
  std::string output;                // for Output and LooseOutput
  std::vector<Segment> drawing;      // for Drawing and Shape
  std::string diagnostic;            // for Diagnostic: a code such as "E202"
  bool hidden = false;               // the child sees only whether it passed
};

struct LessonTask {
  std::string id;  // unique in the pack
  std::string title;
  std::string text;  // for the child, with line breaks
  std::optional<std::string> starting_code;
  std::vector<std::string> hints;   // shown one at a time
  std::vector<LessonCheck> checks;  // at least one
};

struct Lesson {
  int format = kLessonFormat;
  LessonText title;
  LessonText description;
  std::vector<LessonTask> tasks;  // at least one, in order
};

struct LessonError {
  enum class Kind {
    TooLarge,  // over max_pack_bytes
    NotUtf8,
    NotJson,      // torn or malformed, or nested deeper than max_depth
    NewerFormat,  // made for a later version of the program
    Missing,      // a field that must be there
    Unknown,      // a field this format does not have
    WrongType,
    TooLong,    // a text over its bound
    TooMany,    // tasks, checks, hints, answers or segments over their bound
    Empty,      // a text, list or id that must not be empty
    Invalid,    // a value out of its range: control characters, a bad colour, code or number
    Duplicate,  // a task id or a comparison given twice
  };
  Kind kind;
  std::string field;  // where in the pack, as "tasks[2].checks[0].answers"; empty for the whole
  std::string task;   // the id of the task it is in, when it has one
};

std::expected<Lesson, LessonError> read_lesson(std::string_view bytes);

// The pack's bytes: compact JSON, keys in a fixed order, within the limits when `lesson` is.
std::string write_lesson(const Lesson& lesson);

// One line in English, naming the field and the task: "task \"sana\": tasks[1].checks[0].output:
// longer than 262144 bytes".
std::string describe(const LessonError& error);

// The names of the comparisons in a pack, and back.
std::string_view comparison_name(Comparison comparison);
std::optional<Comparison> comparison_named(std::string_view name);

// True when `code` is a diagnostic code: "E" and three digits.
bool is_diagnostic_code(std::string_view code);

}  // namespace nuvra
