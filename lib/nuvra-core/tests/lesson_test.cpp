// Reading and writing lesson packs, hostile ones included.
#include "nuvra/core/lesson.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace nuvra {
namespace {

using Json = nlohmann::json;
using Kind = LessonError::Kind;

Json small_pack() {
  return Json::parse(R"({
    "format": 1,
    "title": {"tk": "Ilkinji sapak", "en": "First lesson"},
    "description": {"tk": "Sanlar we çyzgy.\nÄhli ýumuşlar."},
    "tasks": [
      {"id": "sana", "title": "Bäşe çenli sana", "text": "1-den 5-e çenli sanlary ýaz.",
       "hints": ["Gaýtala ulan."],
       "checks": [{"compare": ["output"], "output": "1\n2\n3\n4\n5\n"}]},
      {"id": "inedordul", "title": "Inedördül", "text": "Inedördül çyz.", "start": "reňk \"gök\"\n",
       "checks": [{"compare": ["shape"], "drawing": [[0, 0, 0, -100, "#3b82f6"]], "hidden": true},
                  {"answers": ["Aýna", "9"], "compare": ["output-loose", "diagnostic"],
                   "output": "", "diagnostic": "E202"}]}
    ]})");
}

TEST(Lesson, ReadsWhatItWritesAndWritesWhatItReads) {
  const auto lesson = read_lesson(small_pack().dump());
  ASSERT_TRUE(lesson) << describe(lesson.error());
  EXPECT_EQ(lesson->title.en, "First lesson");
  EXPECT_EQ(lesson->description.en, std::nullopt);
  ASSERT_EQ(lesson->tasks.size(), 2u);
  const LessonTask& square = lesson->tasks[1];
  EXPECT_EQ(square.starting_code, "reňk \"gök\"\n");
  EXPECT_TRUE(square.checks[0].hidden);
  EXPECT_EQ(square.checks[0].drawing[0].y2, -100);
  EXPECT_EQ(square.checks[1].answers, (std::vector<std::string>{"Aýna", "9"}));
  EXPECT_EQ(square.checks[1].compare,
            (std::vector<Comparison>{Comparison::LooseOutput, Comparison::Diagnostic}));

  const std::string written = write_lesson(*lesson);
  const auto again = read_lesson(written);
  ASSERT_TRUE(again) << describe(again.error());
  EXPECT_EQ(write_lesson(*again), written);
  EXPECT_EQ(Json::parse(written), small_pack());
}

TEST(Lesson, KeepsMarkupAsPlainText) {
  Json pack = small_pack();
  pack["tasks"][0]["text"] = "<script>alert(1)</script> <b>a < b</b> &amp;";
  const auto lesson = read_lesson(pack.dump());
  ASSERT_TRUE(lesson);
  EXPECT_EQ(lesson->tasks[0].text, "<script>alert(1)</script> <b>a < b</b> &amp;");
}

struct Hostile {
  const char* name;
  std::function<std::string()> bytes;
  Kind kind;
  std::string field;
  std::string task;
};

std::string with(const std::function<void(Json&)>& change) {
  Json pack = small_pack();
  change(pack);
  return pack.dump();
}

TEST(Lesson, RefusesEveryHostilePackWithOneNamedError) {
  const std::vector<Hostile> packs = {
      {"torn JSON", [] { return small_pack().dump().substr(0, 200); }, Kind::NotJson, "", ""},
      {"not JSON at all", [] { return std::string("PK\x03\x04"); }, Kind::NotJson, "", ""},
      {"nested without end", [] { return std::string(100'000, '['); }, Kind::NotJson, "", ""},
      {"not UTF-8", [] { return std::string("{\"format\":1,\"t\xFF\":0}"); }, Kind::NotUtf8, "",
       ""},
      {"over 4 MiB",
       [] { return with([](Json& p) { p["tasks"][0]["text"] = std::string(4'200'000, 'a'); }); },
       Kind::TooLarge, "", ""},
      {"an array for a pack", [] { return std::string("[1]"); }, Kind::WrongType, "", ""},
      {"no format", [] { return with([](Json& p) { p.erase("format"); }); }, Kind::Missing,
       "format", ""},
      {"a later format", [] { return with([](Json& p) { p["format"] = 2; }); }, Kind::NewerFormat,
       "format", ""},
      {"a format as text", [] { return with([](Json& p) { p["format"] = "1"; }); }, Kind::WrongType,
       "format", ""},
      {"a field of no format", [] { return with([](Json& p) { p["script"] = "x"; }); },
       Kind::Unknown, "script", ""},
      {"no Turkmen title", [] { return with([](Json& p) { p["title"].erase("tk"); }); },
       Kind::Missing, "title.tk", ""},
      {"a title of two lines", [] { return with([](Json& p) { p["title"]["tk"] = "bir\niki"; }); },
       Kind::Invalid, "title.tk", ""},
      {"no tasks", [] { return with([](Json& p) { p["tasks"] = Json::array(); }); }, Kind::Empty,
       "tasks", ""},
      {"10,000 tasks",
       [] {
         return with([](Json& p) {
           for (int i = 0; i < 10'000; ++i) p["tasks"].push_back(p["tasks"][0]);
         });
       },
       Kind::TooMany, "tasks", ""},
      {"a task twice", [] { return with([](Json& p) { p["tasks"][1]["id"] = "sana"; }); },
       Kind::Duplicate, "tasks[1].id", "sana"},
      {"a number for a title", [] { return with([](Json& p) { p["tasks"][1]["title"] = 5; }); },
       Kind::WrongType, "tasks[1].title", "inedordul"},
      {"a huge text",
       [] { return with([](Json& p) { p["tasks"][0]["text"] = std::string(70'000, 'a'); }); },
       Kind::TooLong, "tasks[0].text", "sana"},
      {"a control character in a text",
       [] { return with([](Json& p) { p["tasks"][0]["text"] = "a\x1b[31mb"; }); }, Kind::Invalid,
       "tasks[0].text", "sana"},
      {"a check with 100,000 answers",
       [] {
         return with([](Json& p) {
           p["tasks"][1]["checks"][1]["answers"] = std::vector<std::string>(100'000, "1");
         });
       },
       Kind::TooMany, "tasks[1].checks[1].answers", "inedordul"},
      {"an answer of two lines",
       [] { return with([](Json& p) { p["tasks"][1]["checks"][1]["answers"][0] = "a\nb"; }); },
       Kind::Invalid, "tasks[1].checks[1].answers[0]", "inedordul"},
      {"a task without checks",
       [] { return with([](Json& p) { p["tasks"][0]["checks"] = Json::array(); }); }, Kind::Empty,
       "tasks[0].checks", "sana"},
      {"an unknown comparison",
       [] { return with([](Json& p) { p["tasks"][0]["checks"][0]["compare"][0] = "eval"; }); },
       Kind::Invalid, "tasks[0].checks[0].compare[0]", "sana"},
      {"exact and loose at once",
       [] {
         return with(
             [](Json& p) { p["tasks"][0]["checks"][0]["compare"].push_back("output-loose"); });
       },
       Kind::Duplicate, "tasks[0].checks[0].compare", "sana"},
      {"drawing and shape at once",
       [] {
         return with([](Json& p) { p["tasks"][1]["checks"][0]["compare"].push_back("drawing"); });
       },
       Kind::Duplicate, "tasks[1].checks[0].compare", "inedordul"},
      {"no wanted output",
       [] { return with([](Json& p) { p["tasks"][0]["checks"][0].erase("output"); }); },
       Kind::Missing, "tasks[0].checks[0].output", "sana"},
      {"a segment of four numbers",
       [] {
         return with([](Json& p) { p["tasks"][1]["checks"][0]["drawing"][0] = {0, 0, 1, 1}; });
       },
       Kind::WrongType, "tasks[1].checks[0].drawing[0]", "inedordul"},
      {"a colour that is not one",
       [] {
         return with([](Json& p) { p["tasks"][1]["checks"][0]["drawing"][0][4] = "red\"/><x"; });
       },
       Kind::Invalid, "tasks[1].checks[0].drawing[0]", "inedordul"},
      {"a coordinate out of reach",
       [] { return with([](Json& p) { p["tasks"][1]["checks"][0]["drawing"][0][0] = 1e300; }); },
       Kind::Invalid, "tasks[1].checks[0].drawing[0]", "inedordul"},
      {"too many segments",
       [] {
         return with([](Json& p) {
           auto& drawing = p["tasks"][1]["checks"][0]["drawing"];
           for (int i = 0; i < 10'000; ++i) drawing.push_back(drawing[0]);
         });
       },
       Kind::TooMany, "tasks[1].checks[0].drawing", "inedordul"},
      {"a diagnostic that is no code",
       [] { return with([](Json& p) { p["tasks"][1]["checks"][1]["diagnostic"] = "E2O2"; }); },
       Kind::Invalid, "tasks[1].checks[1].diagnostic", "inedordul"},
      {"hidden as text",
       [] { return with([](Json& p) { p["tasks"][1]["checks"][0]["hidden"] = "yes"; }); },
       Kind::WrongType, "tasks[1].checks[0].hidden", "inedordul"},
  };
  for (const Hostile& h : packs) {
    SCOPED_TRACE(h.name);
    const auto lesson = read_lesson(h.bytes());
    ASSERT_FALSE(lesson);
    EXPECT_EQ(lesson.error().kind, h.kind) << describe(lesson.error());
    EXPECT_EQ(lesson.error().field, h.field);
    EXPECT_EQ(lesson.error().task, h.task);
  }
}

TEST(Lesson, DescribesAnErrorByTaskAndField) {
  EXPECT_EQ(describe({Kind::TooMany, "tasks[1].checks[1].answers", "inedordul"}),
            "task \"inedordul\": tasks[1].checks[1].answers: too many entries");
  EXPECT_EQ(describe({Kind::NotJson, "", ""}), "the pack is not well-formed JSON");
}

}  // namespace
}  // namespace nuvra
