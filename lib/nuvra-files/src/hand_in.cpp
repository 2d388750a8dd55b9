// The ".nuvra-work" file: written whole under a free name, read back with every field checked.
#include "nuvra/files/hand_in.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "nuvra/core/source_limits.hpp"
#include "nuvra/core/text.hpp"
#include "nuvra/files/whole_file.hpp"
#include "platform/file_system.hpp"

namespace nuvra::files {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Counted in code points, not bytes; the " (2)" suffix and the extension come on top.
constexpr std::size_t kMaxStemChars = 64;
constexpr std::size_t kMaxNameChars = 255;  // a lesson's, a task's, a program's
constexpr std::size_t kMaxOutcomeChars = 64;
constexpr int kMaxTaskNumber = 100'000;
constexpr std::int64_t kMaxSourceLines = SourceLimits::max_source_bytes;  // a line a byte at most
constexpr int kMaxNameAttempts = 999;
constexpr std::size_t kMaxDepth = 8;  // the format nests four deep
constexpr std::string_view kFallbackStem = "okuwçy";

// The code points of well-formed UTF-8.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  // Takes the length of each character from its lead byte, without checking that the bytes are
  // well formed. Callers pass text that has gone through is_valid_utf8.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte. For "ş", bytes C5 9F, the length is 2 and
    // the mask 0x1F, so c starts as 0x05 and the next byte makes it 0x15F.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    // The second bound keeps the loop inside the text when it ends in the middle of a character.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    visit(c, text.substr(i, length));
    i += length;
  }
}

// Control characters, and the marks that would turn the text around it backwards on screen.
bool is_hidden_control(char32_t c) {
  // Line breaks and tabs fall under 0x20 and count as hidden too, so this fits names and short
  // labels but not program text.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Limits are given in characters, so "okuwçy" counts as 6 although it takes 7 bytes.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for_each_code_point(text, [&](char32_t, std::string_view) { ++count; });
  return count;
}

bool has_hidden_control(std::string_view text) {
  bool found = false;
  for_each_code_point(text, [&](char32_t c, std::string_view) { found |= is_hidden_control(c); });
  return found;
}

// ---- writing

Json part_json(const std::optional<HandInPart>& part) {
  // An absent part is written as null instead of being left out, because part() refuses a file
  // without the key.
  if (!part) return nullptr;
  return Json{{"id", part->id}, {"title", part->title}};
}

}  // namespace

// The keys and nesting here must match what hand_in_of and snapshot_of look up; a key renamed on
// one side only makes write_hand_in refuse its own text.
Json hand_in_json(const HandIn& work) {
  Json checks = Json::array();
  for (const bool passed : work.checks) checks.push_back({{"passed", passed}});
  Json snapshots = Json::array();
  for (const HandInSnapshot& s : work.snapshots) {
    const SnapshotOutcome& o = s.outcome;
    snapshots.push_back({{"at", s.at},
                         {"text", s.text},
                         {"ending", name_of(o.ending)},
                         {"code", o.code},
                         {"line", o.line},
                         {"budget", o.budget},
                         {"checks", o.checks_passed ? Json(*o.checks_passed) : Json(nullptr)}});
  }
  Json task = part_json(work.task);
  // Indexing a null value with a key would turn it into an object, so an absent task must skip
  // this line to stay null.
  if (work.task) task["number"] = work.task_number;
  return {{"kind", kHandInKind},
          {"format", kHandInFormat},
          {"child", work.child},
          {"handedIn", work.handed_in},
          {"lesson", part_json(work.lesson)},
          {"task", std::move(task)},
          {"program", {{"name", work.program_name}, {"text", work.program}}},
          {"checks", std::move(checks)},
          {"snapshots", std::move(snapshots)}};
}

std::string hand_in_text(const HandIn& work) {
  // One tab per level, with letters beyond ASCII left as they are. The replace handler puts U+FFFD
  // in place of invalid UTF-8, where the default handler would throw.
  return hand_in_json(work).dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

// Turns a child's name into a file name without its extension. Forbidden and hidden characters
// become single spaces, the ends are trimmed, and reserved names are altered: "a/b?" gives "a b".
// An empty result gives way to kFallbackStem, so the stem is never empty.
std::string safe_file_stem(std::string_view child) {
  // Reserved on Windows, and on a stick formatted there, whatever the extension.
  static constexpr std::array<std::string_view, 22> kReserved = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  // A name that is not UTF-8 counts as empty and ends up as the fallback.
  const std::string valid = is_valid_utf8(child) ? std::string(child) : std::string();
  std::string stem;
  std::size_t chars = 0;
  for_each_code_point(valid, [&](char32_t c, std::string_view bytes) {
    // The visitor cannot stop the walk, so it ignores what follows once the stem is full.
    if (chars == kMaxStemChars) return;
    const bool reserved = c < 0x80 && std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                          std::string_view::npos;
    const bool blank = is_hidden_control(c) || reserved;
    // A replaced character is dropped at the start or after a space, so a run of them leaves one
    // space. Spaces typed in the name are not blank in this sense and are kept.
    if (blank && (stem.empty() || stem.back() == ' ')) return;
    stem += blank ? std::string_view(" ") : bytes;
    ++chars;
  });
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  // Leading dots go as well, since they would hide the file on POSIX systems. A name of dots alone
  // is already empty here, and the search then gives npos.
  const std::size_t start = stem.find_first_not_of(". ");
  stem = start == std::string::npos ? std::string() : stem.substr(start);
  // Windows looks at the part before the first dot, so "Con.x" is compared as "con" and becomes
  // "Con_.x". Lowering only ASCII letters keeps the byte length, which makes lower.size() the
  // right place to insert.
  std::string lower = stem.substr(0, stem.find('.'));
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (std::find(kReserved.begin(), kReserved.end(), lower) != kReserved.end())
    stem.insert(lower.size(), "_");
  return stem.empty() ? std::string(kFallbackStem) : stem;
}

// Checks the text in memory, writes it to a temporary file, then moves that file to the first free
// name. Returns the path taken. Every failure after the temporary file exists tries to remove it.
std::expected<fs::path, Error> write_hand_in(const fs::path& folder, const HandIn& work) {
  const std::string stem = safe_file_stem(work.child);
  const auto name_for = [&](int attempt) {
    // The first attempt has the bare name, the second ends in " (2)", and so on up to " (999)".
    const std::string suffix = attempt == 1 ? "" : " (" + std::to_string(attempt) + ")";
    return folder / path_of_utf8(stem + suffix + std::string(kHandInExtension));
  };
  // What is written is what a teacher's copy reads: the same rules, the same limit.
  const std::string text = hand_in_text(work);
  // This check and the next come before anything touches the folder, so refused work leaves no
  // file behind.
  if (text.size() > kMaxHandInBytes)
    return std::unexpected(Error("Tabşyrylýan iş 8 MiB çäginden uly."));
  if (const auto readable = parse_hand_in(text); !readable)
    return std::unexpected(Error("Tabşyrylýan iş nädogry: " + readable.error().detail));
  // The temporary file lies in the same folder as every candidate name, so one file serves all the
  // attempts and each move is a rename within that folder.
  const auto temporary = platform::write_temporary(name_for(1), text, 0644);
  if (!temporary) return std::unexpected(temporary.error());
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    fs::path target = name_for(attempt);
    // Holds an error, false for a taken name, or true once moved. Testing the name and taking it
    // are one step, so an earlier hand-in is not overwritten even when two writers run at once.
    const auto moved = platform::move_to_free_name(*temporary, target);
    if (moved && *moved) return target;
    // Another number would not help against a system error, so the loop ends here. The removal has
    // its own error code, which leaves the move's error as the one reported.
    if (!moved) {
      std::error_code ignored;
      fs::remove(*temporary, ignored);
      return std::unexpected(moved.error());
    }
  }
  std::error_code ignored;
  fs::remove(*temporary, ignored);
  return std::unexpected(Error("Bukjada bu at bilen tabşyrylan iş eýýäm köp."));
}

// ---- reading

namespace {

// Carries a refusal from any depth of the field checks up to parse_hand_in, which turns it into a
// return value. It does not derive from std::exception and so needs its own catch.
struct Refused {
  ReadRefusal refusal;
};

// Never returns, so code after a failed check may rely on the check having held.
[[noreturn]] void refuse(Unreadable reason, std::string detail) {
  throw Refused{{reason, std::move(detail)}};
}

[[noreturn]] void hostile(std::string detail) {
  refuse(Unreadable::hostile, std::move(detail));
}

// Gives a reference into the parsed document, valid only while that document lives. On a value
// that is not an object, find gives end(), so the key is reported as missing.
const Json& member(const Json& object, const char* key, const std::string& where) {
  const auto found = object.find(key);
  if (found == object.end()) hostile(where + "`" + key + "` is missing");
  return *found;
}

// A text of at most `max_chars` characters; `name` also without control characters, never empty.
std::string text(const Json& object, const char* key, const std::string& where,
                 std::size_t max_chars, bool name) {
  const Json& value = member(object, key, where);
  if (!value.is_string()) hostile(where + "`" + key + "` must be a text");
  // Bound by reference, so the text is copied only after it has passed the checks.
  const auto& s = value.get_ref<const std::string&>();
  if (name && s.empty()) hostile(where + "`" + key + "` is empty");
  if (char_count(s) > max_chars)
    hostile(where + "`" + key + "` is longer than " + std::to_string(max_chars) + " characters");
  if (name && has_hidden_control(s)) hostile(where + "`" + key + "` holds control characters");
  return s;
}

std::int64_t whole_number(const Json& object, const char* key, const std::string& where,
                          std::int64_t low, std::int64_t high) {
  const Json& value = member(object, key, where);
  // Numbers with a fraction, 3.0 included, are refused. The unsigned comparison comes first
  // because the conversion to a signed number would turn 18446744073709551615 into -1. It relies
  // on `high` not being negative.
  if (!value.is_number_integer() ||
      (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(high)) ||
      value.get<std::int64_t>() < low || value.get<std::int64_t>() > high)
    hostile(where + "`" + key + "` must be a whole number from " + std::to_string(low) + " to " +
            std::to_string(high));
  return value.get<std::int64_t>();
}

bool flag(const Json& object, const char* key, const std::string& where) {
  const Json& value = member(object, key, where);
  if (!value.is_boolean()) hostile(where + "`" + key + "` must be true or false");
  return value.get<bool>();
}

const Json& object_of(const Json& object, const char* key) {
  const Json& value = member(object, key, "");
  if (!value.is_object()) hostile(std::string("`") + key + "` must be an object");
  return value;
}

// The count is checked before the caller walks the list, so an overlong list is refused before its
// entries are copied.
const Json& list_of(const Json& object, const char* key, std::size_t max) {
  const Json& value = member(object, key, "");
  if (!value.is_array()) hostile(std::string("`") + key + "` must be a list");
  if (value.size() > max)
    hostile(std::string("`") + key + "` holds more than " + std::to_string(max) + " entries");
  return value;
}

// Null means there is no such part, while a missing key is refused. Other keys in the object are
// ignored; hand_in_of reads a task's number itself.
std::optional<HandInPart> part(const Json& file, const char* key) {
  const Json& value = member(file, key, "");
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) hostile(std::string("`") + key + "` must be an object or null");
  const std::string where = std::string(key) + ".";
  return HandInPart{text(value, "id", where, kMaxNameChars, true),
                    text(value, "title", where, kMaxNameChars, true)};
}

constexpr std::int64_t kLatestTime = std::int64_t{1} << 53;  // exact in the page's numbers

HandInSnapshot snapshot_of(const Json& s) {
  const std::string where = "snapshots[].";
  HandInSnapshot snapshot;
  snapshot.at = whole_number(s, "at", where, 0, kLatestTime);
  snapshot.text = text(s, "text", where, SourceLimits::max_source_bytes, false);
  // The ending passes two checks: a short, non-empty text first, then one that ending_named
  // recognises.
  const auto ending = ending_named(text(s, "ending", where, kMaxOutcomeChars, true));
  if (!ending) hostile(where + "`ending` is not one the history knows");
  snapshot.outcome.ending = *ending;
  snapshot.outcome.code = text(s, "code", where, kMaxOutcomeChars, false);
  snapshot.outcome.line =
      static_cast<std::uint64_t>(whole_number(s, "line", where, 0, kMaxSourceLines));
  snapshot.outcome.budget = text(s, "budget", where, kMaxOutcomeChars, false);
  // Both may be empty, which the `name` rule of text() would refuse, so the check for control
  // characters is made separately.
  if (has_hidden_control(snapshot.outcome.code) || has_hidden_control(snapshot.outcome.budget))
    hostile(where + "`code` or `budget` holds control characters");
  // Null leaves checks_passed empty; anything else must be a boolean.
  if (const Json& checks = member(s, "checks", where); !checks.is_null())
    snapshot.outcome.checks_passed = flag(s, "checks", where);
  return snapshot;
}

// Settles first whether the file is of this kind and of a known format, then checks the fields. A
// different kind or later format is foreign; a broken field in a known format is hostile.
HandIn hand_in_of(const Json& file) {
  // The object test must come first, because value() throws on anything else. A missing `kind` is
  // compared as null.
  if (!file.is_object() || file.value("kind", Json()) != kHandInKind)
    refuse(Unreadable::foreign, "not a hand-in file");
  const Json& format = member(file, "format", "");
  if (!format.is_number_integer() || format.get<std::int64_t>() < 1)
    hostile("`format` must be a whole number from 1");
  // Refused before any other field is looked at, since a later format may lay them out
  // differently.
  if (format.get<std::int64_t>() > kHandInFormat)
    refuse(Unreadable::foreign, "format " + format.dump() + " is of a later version");

  HandIn work;
  work.child = text(file, "child", "", kMaxChildNameChars, true);
  work.handed_in = whole_number(file, "handedIn", "", 0, kLatestTime);
  work.lesson = part(file, "lesson");
  work.task = part(file, "task");
  if (work.task && !work.lesson) hostile("`task` without a `lesson`");
  if (work.task) {
    // The range check bounds the number to 1 to 100000, so the cast to int loses nothing.
    work.task_number = static_cast<int>(
        whole_number(member(file, "task", ""), "number", "task.", 1, kMaxTaskNumber));
  }
  const Json& program = object_of(file, "program");
  work.program_name = text(program, "name", "program.", kMaxNameChars, true);
  // Program text may be empty and may hold control characters, which line breaks are.
  work.program = text(program, "text", "program.", SourceLimits::max_source_bytes, false);
  for (const Json& check : list_of(file, "checks", kMaxHandInChecks)) {
    if (!check.is_object()) hostile("a check must be an object");
    work.checks.push_back(flag(check, "passed", "checks[]."));
  }
  for (const Json& s : list_of(file, "snapshots", kMaxHandInSnapshots)) {
    if (!s.is_object()) hostile("a snapshot must be an object");
    work.snapshots.push_back(snapshot_of(s));
  }
  return work;
}

}  // namespace

std::string_view unreadable_name(Unreadable reason) {
  switch (reason) {
    case Unreadable::not_a_file:
      return "not_a_file";
    case Unreadable::too_large:
      return "too_large";
    case Unreadable::torn:
      return "torn";
    case Unreadable::foreign:
      return "foreign";
    case Unreadable::hostile:
      return "hostile";
    case Unreadable::system:
      return "system";
  }
  // Reached only by a value outside the enumeration. Without a default case, compilers can warn
  // when a new reason has no name here.
  return "system";
}

// The UTF-8 check comes first because the character counts in the field checks depend on it.
// Whatever the parser or the checks throw becomes a ReadRefusal here.
std::expected<HandIn, ReadRefusal> parse_hand_in(std::string_view text) {
  if (!is_valid_utf8(text)) return std::unexpected(ReadRefusal{Unreadable::torn, "not UTF-8"});
  try {
    // A file of nothing but brackets would cost memory out of all proportion to its size.
    const auto shallow = [](int depth, Json::parse_event_t, Json&) {
      // Throwing from the callback stops the parse at once, before deeper levels are built.
      if (depth > static_cast<int>(kMaxDepth)) hostile("nested too deep");
      return true;
    };
    // The parsed document is a temporary that lives until hand_in_of has returned, which keeps the
    // references from member() valid. The HandIn holds copies.
    return hand_in_of(Json::parse(text, shallow));
  } catch (const Refused& refused) {
    return std::unexpected(refused.refusal);
  } catch (const Json::parse_error& error) {
    return std::unexpected(ReadRefusal{
        Unreadable::torn, "not whole JSON (at byte " + std::to_string(error.byte) + ")"});
  } catch (const std::exception& error) {
    // Catches the library's other errors, such as the out_of_range it throws for a number like
    // 1e999. It must follow the parse_error handler, whose type also derives from std::exception.
    return std::unexpected(ReadRefusal{Unreadable::hostile, error.what()});
  }
}

std::expected<HandIn, ReadRefusal> read_hand_in(const fs::path& path) {
  if (platform::is_link(path))
    return std::unexpected(ReadRefusal{Unreadable::not_a_file, "a link, not a file"});
  const auto bytes = read_regular_file(path, kMaxHandInBytes, Beyond::refuse);
  if (!bytes) {
    switch (bytes.error().kind) {
      case ReadFailure::directory:
        return std::unexpected(ReadRefusal{Unreadable::not_a_file, "a folder"});
      case ReadFailure::not_regular:
        return std::unexpected(ReadRefusal{Unreadable::not_a_file, "not a regular file"});
      case ReadFailure::too_large:
        return std::unexpected(ReadRefusal{Unreadable::too_large, "larger than 8 MiB"});
      case ReadFailure::system:
        break;
    }
    // Only a system failure gets here, and it keeps the description that came with it.
    return std::unexpected(ReadRefusal{Unreadable::system, bytes.error().description});
  }
  return parse_hand_in(*bytes);
}

}  // namespace nuvra::files
