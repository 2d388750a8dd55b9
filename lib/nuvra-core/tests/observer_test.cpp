// Watching a run statement by statement: what the observer sees, and that watching changes
// nothing else about the run.
#include "nuvra/core/observer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "nuvra/core/value.hpp"
#include "run_helpers.hpp"

namespace nuvra {
namespace {

using namespace std::chrono_literals;
using nuvra::testing::test_limits;

// A moment in a short form: "line@depth", the calls as "name:line", the variables as
// "name=text" (locals marked with "~").
struct Seen {
  std::string where;
  std::string calls;
  std::string variables;
  std::size_t segments;
};

class Recorder : public RunObserver {
 public:
  void before_statement(const RunMoment& m, const std::atomic<bool>& cancel) override {
    Seen seen{std::to_string(m.line) + "@" + std::to_string(m.depth), "", "", m.segments.size()};
    for (const ObservedCall& c : m.calls)
      seen.calls += (seen.calls.empty() ? "" : " ") + c.name + ":" + std::to_string(c.line);
    for (const ObservedVariable& v : m.variables) {
      seen.variables += (seen.variables.empty() ? "" : " ") +
                        std::string(v.scope == ObservedVariable::Scope::Local ? "~" : "") + v.name +
                        "=" + v.text;
    }
    moments.push_back(seen);
    outputs.emplace_back(m.output);
    last = m;
    last.output = {};  // the run's own text, gone once it ends
    if (pause) pause(cancel);
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const Seen& s : moments) out.push_back(s.where);
    return out;
  }

  std::vector<Seen> moments;
  std::vector<std::string> outputs;
  RunMoment last;
  std::function<void(const std::atomic<bool>&)> pause;
};

RunResult watched(std::string_view source, Recorder& recorder, RunLimits limits = test_limits(),
                  std::deque<std::expected<std::string, InputError>> answers = {}) {
  std::atomic<bool> cancel{false};
  nuvra::testing::ScriptedInput input;
  input.answers = std::move(answers);
  return run_source(source, limits, cancel, input, &recorder);
}

TEST(Observer, SeesTheOutputWrittenSoFar) {
  Recorder recorder;
  watched("ýaz 1\ngaýtala 2\n  ýaz \"a\"\ngutardy\n", recorder);
  EXPECT_EQ(recorder.outputs, (std::vector<std::string>{"", "1\n", "1\n", "1\na\n"}));
}

TEST(Observer, SeesEachStatementWithItsDepthAndVariables) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> lines;
    std::size_t at;  // the moment whose calls and variables are checked
    std::string calls;
    std::string variables;
  };
  const Case cases[] = {
      {"a loop",
       "goý s = 0\ngaýtala 2\n  goý s = s + 1\ngutardy\nýaz s\n",
       {"1@0", "2@0", "3@0", "3@0", "5@0"},
       4,
       "",
       "s=2"},
      {"gaýtar inside gaýtala",
       "funksiýa tap(n)\n  gaýtala 10\n    eger n > 2\n      gaýtar n\n    gutardy\n    goý n = n "
       "+ 1\n"
       "  gutardy\n  gaýtar 0\ngutardy\ngoý netije = tap(1)\nýaz netije\n",
       {"10@0", "2@1", "3@1", "6@1", "3@1", "6@1", "3@1", "4@1", "11@0"},
       7,
       "tap:10",
       "~n=3"},
      {"recursion",
       "funksiýa faktorial(n)\n  eger n <= 1\n    gaýtar 1\n  gutardy\n  gaýtar n * faktorial(n - "
       "1)\ngutardy\n"
       "goý x = \"bir\"\nýaz faktorial(3)\n",
       {"7@0", "8@0", "2@1", "5@1", "2@2", "5@2", "2@3", "3@3"},
       7,
       "faktorial:5 faktorial:5 faktorial:8",
       "~n=1 x=\"bir\""},
      {"locals, then globals, each by name",
       "funksiýa f(b, a)\n  goý c = a + b\n  ýaz c\ngutardy\ngoý z = [1, \"iki\"]\ngoý y = 1 < "
       "2\nf(1, 2)\n",
       {"5@0", "6@0", "7@0", "2@1", "3@1"},
       4,
       "f:7",
       "~a=2 ~b=1 ~c=3 y=dogry z=[1, \"iki\"]"},
      {"an error mid-loop",
       "goý a = [1, 2]\ngoý i = 0\ngaýtala 3\n  ýaz a[i]\n  goý i = i + 1\ngutardy\n",
       {"1@0", "2@0", "3@0", "4@0", "5@0", "4@0", "5@0", "4@0"},
       7,
       "",
       "a=[1, 2] i=2"},
      {"a question",
       "goý ad = giriz(\"Adyň? \")\nýaz \"Salam, \" + ad\n",
       {"1@0", "2@0"},
       1,
       "",
       "ad=\"Aman\""},
      {"definitions are not statements that run",
       "funksiýa f()\n  gaýtar 1\ngutardy\n\nýaz 1\n",
       {"5@0"},
       0,
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    watched(c.source, recorder, test_limits(), {"Aman"});
    EXPECT_EQ(recorder.lines(), c.lines);
    ASSERT_LT(c.at, recorder.moments.size());
    EXPECT_EQ(recorder.moments[c.at].calls, c.calls);
    EXPECT_EQ(recorder.moments[c.at].variables, c.variables);
  }
}

TEST(Observer, SeesTheColumnOfEachStatementAndTheTurtleAsItDraws) {
  Recorder recorder;
  watched("reňk \"gyzyl\"\nöňe 10\n  saga 90\nýaz 1\n", recorder);
  ASSERT_EQ(recorder.moments.size(), 4u);
  EXPECT_EQ(recorder.moments[2].segments, 1u);  // drawn by öňe, seen before the next statement
  EXPECT_EQ(recorder.moments[3].segments, 0u);
  EXPECT_EQ(recorder.last.column, 1u);
  EXPECT_DOUBLE_EQ(recorder.last.turtle_heading, 0);
  EXPECT_NEAR(recorder.last.turtle_y, -10, 1e-9);

  Recorder two;
  watched("öňe 10\nýaz 1\n", two);
  ASSERT_EQ(two.moments.size(), 2u);
  ASSERT_EQ(two.last.segments.size(), 1u);
  const ObservedSegment& s = two.last.segments[0];
  EXPECT_EQ(s.colour, "#3b82f6");
  EXPECT_NEAR(s.x1, 0, 1e-9);
  EXPECT_NEAR(s.y2, -10, 1e-9);

  Recorder indented;
  watched("eger 1 < 2\n    ýaz 1\ngutardy\n", indented);
  EXPECT_EQ(indented.last.line, 2u);
  EXPECT_EQ(indented.last.column, 5u);
}

// Watching changes nothing: outputs, drawings, diagnostics, instruction counts and the time
// budget's outcome are those of the run without an observer.
TEST(Observer, TheRunIsTheSameWithAndWithoutIt) {
  std::vector<std::pair<std::string, std::string>> programs = {
      {"loop", "goý s = 0\ngaýtala 1000\n  goý s = s + 1\ngutardy\nýaz s\n"},
      {"drawing", "gaýtala 36\n  öňe 10\n  saga 10\ngutardy\n"},
      {"recursion",
       "funksiýa f(n)\n  eger n < 2\n    gaýtar n\n  gutardy\n  gaýtar f(n - 1) + f(n - "
       "2)\ngutardy\nýaz f(12)\n"},
      {"question", "goý a = giriz(\"? \")\nýaz a + a\nýaz giriz()\n"},
      {"error", "goý a = []\ngaýtala 3\n  goý a = goş(a, 1)\ngutardy\nýaz a[5]\n"},
  };
  for (const auto& entry : std::filesystem::directory_iterator(NUVRA_HOSTILE_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    programs.emplace_back(entry.path().filename().string(), text.str());
  }
  for (const auto& [name, source] : programs) {
    SCOPED_TRACE(name);
    RunLimits limits = test_limits();
    limits.max_instructions = 30'000;  // the hostile ones stop soon, watched or not
    std::atomic<bool> cancel{false};
    nuvra::testing::ScriptedInput plain_input;
    plain_input.answers = {"bir", "iki"};
    const RunResult plain = run_source(source, limits, cancel, plain_input);
    Recorder recorder;
    const RunResult seen = watched(source, recorder, limits, {"bir", "iki"});
    EXPECT_EQ(seen.success, plain.success);
    EXPECT_EQ(seen.output, plain.output);
    EXPECT_EQ(seen.graphics_svg, plain.graphics_svg);
    EXPECT_EQ(seen.instructions, plain.instructions);
    ASSERT_EQ(seen.diagnostics.size(), plain.diagnostics.size());
    for (std::size_t i = 0; i < seen.diagnostics.size(); ++i) {
      EXPECT_EQ(seen.diagnostics[i].code, plain.diagnostics[i].code);
      EXPECT_EQ(seen.diagnostics[i].line, plain.diagnostics[i].line);
      EXPECT_EQ(seen.diagnostics[i].column, plain.diagnostics[i].column);
    }
    EXPECT_FALSE(recorder.moments.empty());
  }
}

TEST(Observer, APauseIsNotRunTimeAndCancelEndsItAtOnce) {
  // Three pauses of 150 ms under a budget of 200 ms, then enough work for the clock to be read:
  // the run still finishes.
  RunLimits limits = test_limits();
  limits.timeout = 200ms;
  Recorder slow;
  slow.pause = [&](const std::atomic<bool>&) {
    if (slow.moments.size() <= 3) std::this_thread::sleep_for(150ms);
  };
  const RunResult paused =
      watched("ýaz 1\nýaz 2\nýaz 3\ngaýtala 1000\n  goý a = 1\ngutardy\n", slow, limits);
  EXPECT_TRUE(paused.success) << paused.diagnostics.size();
  EXPECT_EQ(paused.output, "1\n2\n3\n");

  // A pause that waits for the cancel flag, which another thread sets: E300 at the paused line.
  std::atomic<bool> cancel{false};
  Recorder waiting;
  waiting.pause = [&](const std::atomic<bool>& flag) {
    if (waiting.moments.size() < 2) return;
    while (!flag.load()) std::this_thread::sleep_for(1ms);
  };
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    cancel.store(true);
  });
  nuvra::NoInput input;
  const RunResult cancelled =
      run_source("ýaz 1\nýaz 2\nýaz 3\n", test_limits(), cancel, input, &waiting);
  stopper.join();
  EXPECT_TRUE(cancelled.cancelled);
  ASSERT_EQ(cancelled.diagnostics.size(), 1u);
  EXPECT_EQ(cancelled.diagnostics[0].code, "E300");
  EXPECT_EQ(cancelled.diagnostics[0].line, 2u);
  EXPECT_EQ(cancelled.output, "1\n");
}

// An observer that wants only some moments is shown only those, with the segments drawn since
// the last one it saw; the end of the run it always sees.
class Choosy final : public RunObserver {
 public:
  bool wants_moment(std::uint64_t line) override {
    ++asked;
    return line == 3;
  }
  void before_statement(const RunMoment& m, const std::atomic<bool>&) override {
    shown.push_back(std::to_string(m.line) + ":" + std::to_string(m.segments.size()));
  }
  void run_ended(const RunMoment& m) override {
    shown.push_back("end " + std::to_string(m.line) + "@" + std::to_string(m.depth) + ":" +
                    std::to_string(m.segments.size()) + " " +
                    (m.variables.empty() ? "" : m.variables[0].text));
  }
  int asked = 0;
  std::vector<std::string> shown;
};

TEST(Observer, SeesOnlyTheMomentsItWantsAndAlwaysTheEnd) {
  Choosy choosy;
  std::atomic<bool> cancel{false};
  NoInput input;
  run_source("goý i = 0\ngaýtala 2\n  öňe 1\n  goý i = i + 1\ngutardy\nöňe 1\nýaz i\n",
             test_limits(), cancel, input, &choosy);
  EXPECT_EQ(choosy.asked, 8);
  EXPECT_EQ(choosy.shown, (std::vector<std::string>{"3:0", "3:1", "end 7@0:2 2"}));

  // A run that fails inside a call ends there.
  Choosy failing;
  run_source("funksiýa f(n)\n  gaýtar n / 0\ngutardy\nýaz f(1)\n", test_limits(), cancel, input,
             &failing);
  EXPECT_EQ(failing.shown, (std::vector<std::string>{"end 2@1:0 1"}));
}

// Large values are shown cut, so a big array costs the observer little at each statement.
TEST(Observer, LargeValuesAreCut) {
  Recorder recorder;
  watched(
      "goý a = []\ngaýtala 2000\n  goý a = goş(a, 7)\ngutardy\ngoý t = \"ý\"\ngaýtala 9\n"
      "  goý t = t + t\ngutardy\nýaz 1\n",
      recorder);
  ASSERT_EQ(recorder.last.variables.size(), 2u);
  const std::string& array = recorder.last.variables[0].text;
  const std::string expected_start = "[7, 7, 7";
  EXPECT_EQ(array.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(array.substr(array.size() - 3), "…");
  const std::string& text = recorder.last.variables[1].text;
  EXPECT_EQ(text, [] {
    std::string cut = "\"";
    for (int i = 0; i < 199; ++i) cut += "ý";
    return cut + "…";
  }());
}

// Values as a program writes them, so that a text and a number look apart; a cut never splits
// a number.
TEST(Observer, ValuesAreShownAsWritten) {
  const std::vector<Value> numbers(40, Value::number(123456));
  const std::pair<Value, std::string> cases[] = {
      {Value::number(12), "12"},
      {Value::text("12"), "\"12\""},
      {Value::text("a\"b"), "\"a\\\"b\""},
      {*make_array({Value::number(1), Value::text("iki")}), "[1, \"iki\"]"},
      {Value::boolean(true), "dogry"},
      {*make_array(numbers), "[123456, 123456, 123456, 123456, …"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(written_preview(value, 36), text) << text;
}

// A call that comes back is shown at the next moment with its arguments and what it gave, and
// the moment the run ends with shows those since the last one.
class Returns final : public RunObserver {
 public:
  void before_statement(const RunMoment& m, const std::atomic<bool>&) override { note(m); }
  void run_ended(const RunMoment& m) override {
    seen.push_back("end");
    note(m);
  }
  void note(const RunMoment& m) {
    for (const ObservedReturn& r : m.returned)
      seen.push_back(std::to_string(m.line) + " " + r.name + "(" + r.arguments + ") → " + r.value);
  }
  std::vector<std::string> seen;
};

TEST(Observer, CallsThatCameBackShowWhatTheyGave) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"funksiýa faktorial(n)\n  eger n <= 1\n    gaýtar 1\n  gutardy\n"
       "  gaýtar n * faktorial(n - 1)\ngutardy\nýaz faktorial(3)\nýaz 0\n",
       {"8 faktorial(1) → 1", "8 faktorial(2) → 2", "8 faktorial(3) → 6", "end"}},
      // One that gives nothing back gives 0; its text argument is in quotes.
      {"funksiýa salam(at)\n  ýaz at\ngutardy\nsalam(\"Aý\")\nýaz 1\n",
       {"5 salam(\"Aý\") → 0", "end"}},
      // One that fails never comes back; the call before it did.
      {"funksiýa f(n)\n  gaýtar n / 0\ngutardy\nfunksiýa g(a, b)\n  gaýtar a + b\ngutardy\n"
       "ýaz f(g(1, 2))\n",
       {"2 g(1, 2) → 3", "end"}},
      {"funksiýa f(n)\n  gaýtar n\ngutardy\nýaz 1\nýaz f(\"soňky\")\n",
       {"end", "2 f(\"soňky\") → \"soňky\""}},
  };
  for (const auto& [source, expected] : cases) {
    Returns returns;
    std::atomic<bool> cancel{false};
    NoInput input;
    run_source(source, test_limits(), cancel, input, &returns);
    EXPECT_EQ(returns.seen, expected) << source;
  }
}

}  // namespace
}  // namespace nuvra
