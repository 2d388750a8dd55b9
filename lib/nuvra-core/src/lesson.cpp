#include "nuvra/core/lesson.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "nuvra/core/json.hpp"
#include "nuvra/core/text.hpp"
#include "unicode.hpp"

namespace nuvra {
namespace {

using Json = nlohmann::json;
using Kind = LessonError::Kind;

constexpr std::array<std::pair<Comparison, std::string_view>, 5> kComparisonNames = {{
    {Comparison::Output, "output"},
    {Comparison::LooseOutput, "output-loose"},
    {Comparison::Drawing, "drawing"},
    {Comparison::Shape, "shape"},
    {Comparison::Diagnostic, "diagnostic"},
}};

// A segment's coordinates are those a drawing can reach.
constexpr double kMaxCoordinate = 1'000'000;

// Which control characters a text may hold: none, or line breaks and tabs.
enum class Lines { one, many, any };

bool plain(std::string_view text, Lines lines) {
  if (lines == Lines::any) return true;
  for (std::size_t pos = 0; pos < text.size();) {
    const unicode::Decoded d = unicode::decode(text, pos);
    pos += d.length;
    const char32_t c = d.code_point;
    if (c == '\t' || (c == '\n' && lines == Lines::many)) continue;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  }
  return true;
}

// Reads one JSON object field by field, remembering where it is for the error.
class Reader {
 public:
  Reader(const Json& object, std::string path, const std::string* task)
      : object_(object), path_(std::move(path)), task_(task) {}

  std::optional<LessonError> check_object(std::initializer_list<std::string_view> known) const {
    if (!object_.is_object()) return error(Kind::WrongType, "");
    for (const auto& [key, value] : object_.items()) {
      (void)value;
      if (std::ranges::find(known, std::string_view(key)) == known.end()) {
        return error(Kind::Unknown, key);
      }
    }
    return std::nullopt;
  }

  const Json* find(std::string_view key) const {
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }

  std::expected<std::string, LessonError> text(std::string_view key, std::size_t max_bytes,
                                               Lines lines, bool may_be_empty = true) const {
    const Json* value = find(key);
    if (!value) return std::unexpected(error(Kind::Missing, key));
    return text_of(*value, std::string(key), max_bytes, lines, may_be_empty);
  }

  std::expected<std::optional<std::string>, LessonError> optional_text(std::string_view key,
                                                                       std::size_t max_bytes,
                                                                       Lines lines) const {
    if (!find(key)) return std::nullopt;
    return text(key, max_bytes, lines);
  }

  std::expected<std::string, LessonError> text_of(const Json& value, const std::string& field,
                                                  std::size_t max_bytes, Lines lines,
                                                  bool may_be_empty = true) const {
    if (!value.is_string()) return std::unexpected(error(Kind::WrongType, field));
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() > max_bytes) return std::unexpected(error(Kind::TooLong, field));
    if (text.empty() && !may_be_empty) return std::unexpected(error(Kind::Empty, field));
    if (!plain(text, lines)) return std::unexpected(error(Kind::Invalid, field));
    return text;
  }

  // An array of at most `max` elements; `empty_ok` false refuses an empty one.
  std::expected<const Json*, LessonError> array(std::string_view key, std::size_t max,
                                                bool required, bool empty_ok = true) const {
    const Json* value = find(key);
    if (!value) {
      if (required) return std::unexpected(error(Kind::Missing, key));
      return nullptr;
    }
    if (!value->is_array()) return std::unexpected(error(Kind::WrongType, key));
    if (value->size() > max) return std::unexpected(error(Kind::TooMany, key));
    if (value->empty() && !empty_ok) return std::unexpected(error(Kind::Empty, key));
    return value;
  }

  LessonError error(Kind kind, std::string_view key) const {
    std::string field = path_;
    if (!key.empty()) field += (field.empty() ? "" : ".") + std::string(key);
    return {kind, std::move(field), task_ ? *task_ : std::string()};
  }

  std::string at(std::string_view key) const {
    return (path_.empty() ? "" : path_ + ".") + std::string(key);
  }

 private:
  const Json& object_;
  std::string path_;
  const std::string* task_;
};

std::string indexed(std::string_view field, std::size_t index) {
  return std::string(field) + "[" + std::to_string(index) + "]";
}

std::expected<LessonText, LessonError> read_text_pair(const Reader& outer, std::string_view key,
                                                      std::size_t max_bytes, Lines lines) {
  const Json* value = outer.find(key);
  if (!value) return std::unexpected(outer.error(Kind::Missing, key));
  const Reader r(*value, outer.at(key), nullptr);
  if (auto bad = r.check_object({"tk", "en"})) return std::unexpected(*bad);
  LessonText out;
  auto tk = r.text("tk", max_bytes, lines, false);
  if (!tk) return std::unexpected(tk.error());
  out.tk = std::move(*tk);
  auto en = r.optional_text("en", max_bytes, lines);
  if (!en) return std::unexpected(en.error());
  out.en = std::move(*en);
  return out;
}

std::expected<Segment, LessonError> read_segment(const Reader& r, const Json& value,
                                                 const std::string& field) {
  if (!value.is_array() || value.size() != 5)
    return std::unexpected(r.error(Kind::WrongType, field));
  std::array<double, 4> xy{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!value[i].is_number()) return std::unexpected(r.error(Kind::WrongType, field));
    xy[i] = value[i].get<double>();
    if (!std::isfinite(xy[i]) || std::fabs(xy[i]) > kMaxCoordinate) {
      return std::unexpected(r.error(Kind::Invalid, field));
    }
  }
  if (!value[4].is_string()) return std::unexpected(r.error(Kind::WrongType, field));
  const auto& colour = value[4].get_ref<const std::string&>();
  const bool hex = colour.size() == 7 && colour[0] == '#' &&
                   std::all_of(colour.begin() + 1, colour.end(), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                   });
  if (!hex) return std::unexpected(r.error(Kind::Invalid, field));
  return Segment{xy[0], xy[1], xy[2], xy[3], colour};
}

std::expected<LessonCheck, LessonError> read_check(const Json& value, const std::string& path,
                                                   const std::string& task) {
  const Reader r(value, path, &task);
  if (auto bad =
          r.check_object({"answers", "compare", "output", "drawing", "diagnostic", "hidden"}))
    return std::unexpected(*bad);
  LessonCheck check;

  const auto compare = r.array("compare", kComparisonNames.size(), true, false);
  if (!compare) return std::unexpected(compare.error());
  for (std::size_t i = 0; i < (*compare)->size(); ++i) {
    const Json& name = (**compare)[i];
    const std::string field = indexed("compare", i);
    if (!name.is_string()) return std::unexpected(r.error(Kind::WrongType, field));
    const auto comparison = comparison_named(name.get_ref<const std::string&>());
    if (!comparison) return std::unexpected(r.error(Kind::Invalid, field));
    if (std::ranges::find(check.compare, *comparison) != check.compare.end()) {
      return std::unexpected(r.error(Kind::Duplicate, field));
    }
    check.compare.push_back(*comparison);
  }
  const auto wants = [&](Comparison c) {
    return std::ranges::find(check.compare, c) != check.compare.end();
  };
  // Two ways of comparing one thing: which one is meant cannot be told.
  if ((wants(Comparison::Output) && wants(Comparison::LooseOutput)) ||
      (wants(Comparison::Drawing) && wants(Comparison::Shape))) {
    return std::unexpected(r.error(Kind::Duplicate, "compare"));
  }

  const auto answers = r.array("answers", LessonLimits::max_answers, false);
  if (!answers) return std::unexpected(answers.error());
  if (*answers) {
    for (std::size_t i = 0; i < (*answers)->size(); ++i) {
      auto answer = r.text_of((**answers)[i], indexed("answers", i), LessonLimits::max_answer_bytes,
                              Lines::one);
      if (!answer) return std::unexpected(answer.error());
      check.answers.push_back(std::move(*answer));
    }
  }

  const bool wants_output = wants(Comparison::Output) || wants(Comparison::LooseOutput);
  if (wants_output) {
    auto output = r.text("output", LessonLimits::max_output_bytes, Lines::any);
    if (!output) return std::unexpected(output.error());
    check.output = std::move(*output);
  } else if (r.find("output")) {
    return std::unexpected(r.error(Kind::Unknown, "output"));
  }

  const bool wants_drawing = wants(Comparison::Drawing) || wants(Comparison::Shape);
  const auto drawing = r.array("drawing", LessonLimits::max_segments, wants_drawing);
  if (!drawing) return std::unexpected(drawing.error());
  if (*drawing && !wants_drawing) return std::unexpected(r.error(Kind::Unknown, "drawing"));
  if (*drawing) {
    check.drawing.reserve((*drawing)->size());
    for (std::size_t i = 0; i < (*drawing)->size(); ++i) {
      auto segment = read_segment(r, (**drawing)[i], indexed("drawing", i));
      if (!segment) return std::unexpected(segment.error());
      check.drawing.push_back(std::move(*segment));
    }
  }

  if (wants(Comparison::Diagnostic)) {
    auto code = r.text("diagnostic", 4, Lines::one);
    if (!code) return std::unexpected(code.error());
    if (!is_diagnostic_code(*code)) return std::unexpected(r.error(Kind::Invalid, "diagnostic"));
    check.diagnostic = std::move(*code);
  } else if (r.find("diagnostic")) {
    return std::unexpected(r.error(Kind::Unknown, "diagnostic"));
  }

  if (const Json* hidden = r.find("hidden")) {
    if (!hidden->is_boolean()) return std::unexpected(r.error(Kind::WrongType, "hidden"));
    check.hidden = hidden->get<bool>();
  }
  return check;
}

std::expected<LessonTask, LessonError> read_task(const Json& value, const std::string& path,
                                                 const std::vector<LessonTask>& earlier) {
  LessonTask task;
  {
    const Reader r(value, path, nullptr);
    if (auto bad = r.check_object({"id", "title", "text", "start", "hints", "checks"}))
      return std::unexpected(*bad);
    auto id = r.text("id", LessonLimits::max_id_bytes, Lines::one, false);
    if (!id) return std::unexpected(id.error());
    task.id = std::move(*id);
  }
  const Reader r(value, path, &task.id);
  if (std::ranges::any_of(earlier, [&](const LessonTask& t) { return t.id == task.id; })) {
    return std::unexpected(r.error(Kind::Duplicate, "id"));
  }
  auto title = r.text("title", LessonLimits::max_title_bytes, Lines::one, false);
  if (!title) return std::unexpected(title.error());
  task.title = std::move(*title);
  auto text = r.text("text", LessonLimits::max_text_bytes, Lines::many);
  if (!text) return std::unexpected(text.error());
  task.text = std::move(*text);
  auto start = r.optional_text("start", LessonLimits::max_code_bytes, Lines::any);
  if (!start) return std::unexpected(start.error());
  task.starting_code = std::move(*start);

  const auto hints = r.array("hints", LessonLimits::max_hints, false);
  if (!hints) return std::unexpected(hints.error());
  if (*hints) {
    for (std::size_t i = 0; i < (*hints)->size(); ++i) {
      auto hint = r.text_of((**hints)[i], indexed("hints", i), LessonLimits::max_text_bytes,
                            Lines::many, false);
      if (!hint) return std::unexpected(hint.error());
      task.hints.push_back(std::move(*hint));
    }
  }

  const auto checks = r.array("checks", LessonLimits::max_checks, true, false);
  if (!checks) return std::unexpected(checks.error());
  for (std::size_t i = 0; i < (*checks)->size(); ++i) {
    auto check = read_check((**checks)[i], r.at(indexed("checks", i)), task.id);
    if (!check) return std::unexpected(check.error());
    task.checks.push_back(std::move(*check));
  }
  return task;
}

std::string_view kind_text(Kind kind) {
  switch (kind) {
    case Kind::TooLarge:
      return "the pack is larger than 4 MiB";
    case Kind::NotUtf8:
      return "the pack is not UTF-8 text";
    case Kind::NotJson:
      return "the pack is not well-formed JSON";
    case Kind::NewerFormat:
      return "made for a newer version of the program";
    case Kind::Missing:
      return "missing";
    case Kind::Unknown:
      return "not a field of this format";
    case Kind::WrongType:
      return "of the wrong type";
    case Kind::TooLong:
      return "too long";
    case Kind::TooMany:
      return "too many entries";
    case Kind::Empty:
      return "empty";
    case Kind::Invalid:
      return "not a valid value";
    case Kind::Duplicate:
      return "given twice";
  }
  return "";
}

Json text_pair(const LessonText& text) {
  Json out = Json::object();
  out["tk"] = text.tk;
  if (text.en) out["en"] = *text.en;
  return out;
}

}  // namespace

std::string_view comparison_name(Comparison comparison) {
  return std::ranges::find(kComparisonNames, comparison,
                           &std::pair<Comparison, std::string_view>::first)
      ->second;
}

std::optional<Comparison> comparison_named(std::string_view name) {
  const auto found =
      std::ranges::find(kComparisonNames, name, &std::pair<Comparison, std::string_view>::second);
  if (found == kComparisonNames.end()) return std::nullopt;
  return found->first;
}

bool is_diagnostic_code(std::string_view code) {
  return code.size() == 4 && code[0] == 'E' &&
         std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::expected<Lesson, LessonError> read_lesson(std::string_view bytes) {
  if (bytes.size() > LessonLimits::max_pack_bytes)
    return std::unexpected(LessonError{Kind::TooLarge, "", ""});
  if (!is_valid_utf8(bytes)) return std::unexpected(LessonError{Kind::NotUtf8, "", ""});
  if (json_nested_deeper_than(bytes, LessonLimits::max_depth))
    return std::unexpected(LessonError{Kind::NotJson, "", ""});
  const Json json = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::unexpected(LessonError{Kind::NotJson, "", ""});

  const Reader r(json, "", nullptr);
  if (!json.is_object()) return std::unexpected(r.error(Kind::WrongType, ""));
  // The format first: a later format may have any other fields.
  const Json* format = r.find("format");
  if (!format) return std::unexpected(r.error(Kind::Missing, "format"));
  if (!format->is_number_integer()) return std::unexpected(r.error(Kind::WrongType, "format"));
  if (format->get<std::int64_t>() > kLessonFormat) {
    return std::unexpected(r.error(Kind::NewerFormat, "format"));
  }
  if (format->get<std::int64_t>() < 1) return std::unexpected(r.error(Kind::Invalid, "format"));
  if (auto bad = r.check_object({"format", "title", "description", "tasks"}))
    return std::unexpected(*bad);

  Lesson lesson;
  auto title = read_text_pair(r, "title", LessonLimits::max_title_bytes, Lines::one);
  if (!title) return std::unexpected(title.error());
  lesson.title = std::move(*title);
  auto description = read_text_pair(r, "description", LessonLimits::max_text_bytes, Lines::many);
  if (!description) return std::unexpected(description.error());
  lesson.description = std::move(*description);

  const auto tasks = r.array("tasks", LessonLimits::max_tasks, true, false);
  if (!tasks) return std::unexpected(tasks.error());
  lesson.tasks.reserve((*tasks)->size());
  for (std::size_t i = 0; i < (*tasks)->size(); ++i) {
    auto task = read_task((**tasks)[i], indexed("tasks", i), lesson.tasks);
    if (!task) return std::unexpected(task.error());
    lesson.tasks.push_back(std::move(*task));
  }
  return lesson;
}

std::string write_lesson(const Lesson& lesson) {
  nlohmann::ordered_json out;
  out["format"] = lesson.format;
  out["title"] = text_pair(lesson.title);
  out["description"] = text_pair(lesson.description);
  out["tasks"] = nlohmann::ordered_json::array();
  for (const LessonTask& task : lesson.tasks) {
    nlohmann::ordered_json t;
    t["id"] = task.id;
    t["title"] = task.title;
    t["text"] = task.text;
    if (task.starting_code) t["start"] = *task.starting_code;
    if (!task.hints.empty()) t["hints"] = task.hints;
    t["checks"] = nlohmann::ordered_json::array();
    for (const LessonCheck& check : task.checks) {
      nlohmann::ordered_json c;
      if (!check.answers.empty()) c["answers"] = check.answers;
      c["compare"] = nlohmann::ordered_json::array();
      bool output = false, drawing = false, diagnostic = false;
      for (const Comparison comparison : check.compare) {
        c["compare"].push_back(comparison_name(comparison));
        output =
            output || comparison == Comparison::Output || comparison == Comparison::LooseOutput;
        drawing = drawing || comparison == Comparison::Drawing || comparison == Comparison::Shape;
        diagnostic = diagnostic || comparison == Comparison::Diagnostic;
      }
      if (output) c["output"] = check.output;
      if (drawing) {
        c["drawing"] = nlohmann::ordered_json::array();
        for (const Segment& s : check.drawing) {
          c["drawing"].push_back({s.x1, s.y1, s.x2, s.y2, s.colour});
        }
      }
      if (diagnostic) c["diagnostic"] = check.diagnostic;
      if (check.hidden) c["hidden"] = true;
      t["checks"].push_back(std::move(c));
    }
    out["tasks"].push_back(std::move(t));
  }
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string describe(const LessonError& error) {
  std::string out;
  if (!error.task.empty()) out += "task \"" + error.task + "\": ";
  if (!error.field.empty()) out += error.field + ": ";
  return out + std::string(kind_text(error.kind));
}

}  // namespace nuvra
