// Checks of children's programs against what a teacher's solution gives.
#include "nuvra/core/check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "run_helpers.hpp"

namespace nuvra {
namespace {

using Failure = CheckVerdict::Failure;

const std::string kSquare = "gaýtala 4\n  öňe 100\n  saga 90\ngutardy\n";

LessonCheck made_from(const std::string& solution, std::vector<Comparison> compare,
                      std::vector<std::string> answers = {}) {
  const std::atomic<bool> cancel{false};
  auto made = record_check(solution, std::move(answers), std::move(compare), testing::test_limits(),
                           cancel);
  EXPECT_TRUE(made.has_value()) << solution;
  return made.value_or(LessonCheck{});
}

CheckVerdict verdict_on(const std::string& program, const LessonCheck& wanted) {
  const std::atomic<bool> cancel{false};
  return check_task(program, std::span(&wanted, 1), testing::test_limits(), cancel).front();
}

struct Case {
  const char* name;
  std::string solution;
  std::vector<Comparison> compare;
  std::vector<std::string> answers;
  std::string child;
  Failure failure;
  std::function<void(const CheckVerdict&)> more = nullptr;
};

TEST(Check, GivesTheVerdictOfEachCase) {
  const auto out = Comparison::Output;
  const auto loose = Comparison::LooseOutput;
  const auto drawing = Comparison::Drawing;
  const auto shape = Comparison::Shape;
  const auto diagnostic = Comparison::Diagnostic;
  const std::vector<Case> cases = {
      {"the same output",
       "ýaz 1\nýaz 2\n",
       {out},
       {},
       "goý i = 1\ngaýtala 2\n  ýaz i\n  goý i = i + 1\ngutardy\n",
       Failure::None},
      {"letter case matters exactly",
       "ýaz \"Salam, Aýna!\"\n",
       {out},
       {},
       "ýaz \"salam, aýna!\"\n",
       Failure::Output,
       [](const CheckVerdict& v) {
         ASSERT_TRUE(v.output);
         EXPECT_EQ(v.output->line, 1u);
         EXPECT_EQ(v.output->expected, "Salam, Aýna!");
         EXPECT_EQ(v.output->got, "salam, aýna!");
         // From the first letter to the "A" of the name.
         EXPECT_EQ(v.output->expected_range, (CharacterRange{0, 8}));
       }},
      {"loosely, Turkmen case and blanks at line ends do not",
       "ýaz \"Salam, Aýna!\"\n",
       {loose},
       {},
       "ýaz \"SALAM, AÝNA!  \"\nýaz \"\"\n",
       Failure::None},
      {"loosely, the first differing line is named",
       "ýaz \"bir\"\nýaz \"iki\"\nýaz \"üç\"\n",
       {loose},
       {},
       "ýaz \"Bir\"\nýaz \"ikä\"\n",
       Failure::Output,
       [](const CheckVerdict& v) {
         ASSERT_TRUE(v.output);
         EXPECT_EQ(v.output->line, 2u);
         EXPECT_EQ(v.output->got_range, (CharacterRange{2, 3}));
       }},
      {"output that ends sooner",
       "ýaz 1\nýaz 2\nýaz 3\n",
       {loose},
       {},
       "ýaz 1\nýaz 2\n",
       Failure::Output,
       [](const CheckVerdict& v) {
         ASSERT_TRUE(v.output);
         EXPECT_EQ(v.output->line, 3u);
         EXPECT_EQ(v.output->expected, "3");
         EXPECT_EQ(v.output->got, std::nullopt);
       }},
      {"the same drawing", kSquare, {drawing}, {}, kSquare, Failure::None},
      // Two squares meeting at a corner, the lower one drawn first.
      {"a drawing drawn in another order",
       kSquare + "saga 180\n" + kSquare,
       {drawing},
       {},
       "saga 180\n" + kSquare + "saga 180\n" + kSquare,
       Failure::None,
       [](const CheckVerdict& v) { EXPECT_TRUE(v.drawing->reversed.empty()); }},
      {"a drawing drawn the other way round",
       kSquare,
       {drawing},
       {},
       "saga 90\ngaýtala 4\n  öňe 100\n  çepe 90\ngutardy\n",
       Failure::None,
       [](const CheckVerdict& v) { EXPECT_EQ(v.drawing->reversed.size(), 4u); }},
      {"a moved drawing is not the same drawing",
       kSquare,
       {drawing},
       {},
       "saga 180\n" + kSquare,
       Failure::Drawing,
       [](const CheckVerdict& v) {
         EXPECT_EQ(v.drawing->missing.size(), 4u);
         EXPECT_EQ(v.drawing->extra.size(), 4u);
       }},
      {"but it is the same shape",
       kSquare,
       {shape},
       {},
       "saga 180\n" + kSquare,
       Failure::None,
       [](const CheckVerdict& v) {
         EXPECT_DOUBLE_EQ(v.drawing->moved_x, 100);
         EXPECT_NEAR(v.drawing->moved_y, -100, 1e-9);
       }},
      {"a shape with a side missing",
       kSquare,
       {shape},
       {},
       "saga 180\ngaýtala 3\n  öňe 100\n  saga 90\ngutardy\n",
       Failure::Drawing,
       [](const CheckVerdict& v) {
         EXPECT_EQ(v.drawing->missing.size(), 1u);
         EXPECT_TRUE(v.drawing->extra.empty());
       }},
      {"a drawing with a side too many",
       kSquare,
       {drawing},
       {},
       kSquare + "öňe 50\n",
       Failure::Drawing,
       [](const CheckVerdict& v) {
         EXPECT_TRUE(v.drawing->missing.empty());
         ASSERT_EQ(v.drawing->extra.size(), 1u);
         EXPECT_NEAR(v.drawing->extra[0].y2, -50, 1e-9);
       }},
      {"a drawing in another colour",
       "reňk \"ýaşyl\"\n" + kSquare,
       {drawing},
       {},
       "reňk \"gyzyl\"\n" + kSquare,
       Failure::Drawing,
       [](const CheckVerdict& v) {
         ASSERT_EQ(v.drawing->wrong_colour.size(), 4u);
         EXPECT_EQ(v.drawing->wrong_colour[0].wanted.colour, "#22c55e");
         EXPECT_EQ(v.drawing->wrong_colour[0].drawn.colour, "#ef4444");
       }},
      // Rounds that come back near, not onto, where they began: each segment has its own.
      {"a figure drawn over itself again and again",
       "gaýtala 3000\n  öňe 3\n  saga 7\ngutardy\n",
       {drawing},
       {},
       "gaýtala 3000\n  öňe 3\n  saga 7\ngutardy\n",
       Failure::None},
      {"within half a unit", "öňe 100\n", {drawing}, {}, "öňe 100.4\n", Failure::None},
      {"not beyond it", "öňe 100\n", {drawing}, {}, "öňe 100.6\n", Failure::Drawing},
      {"the wanted diagnostic",
       "ýaz 1 / 0\n",
       {diagnostic},
       {},
       "goý a = 0\nýaz 5 / a\n",
       Failure::None},
      {"no diagnostic where one is wanted",
       "ýaz 1 / 0\n",
       {diagnostic},
       {},
       "ýaz 5\n",
       Failure::Diagnostic,
       [](const CheckVerdict& v) {
         EXPECT_EQ(v.wanted_diagnostic, "E202");
         EXPECT_FALSE(v.diagnostic);
       }},
      {"another diagnostic than wanted",
       "ýaz 1 / 0\n",
       {diagnostic},
       {},
       "ýaz x\n",
       Failure::Diagnostic,
       [](const CheckVerdict& v) { EXPECT_EQ(v.diagnostic->code, "E200"); }},
      {"a budget hit",
       "ýaz 1\n",
       {out},
       {},
       "gaýtala 1000000000\n  goý a = 1\ngutardy\n",
       Failure::Budget,
       [](const CheckVerdict& v) { EXPECT_EQ(v.diagnostic->code, "E305"); }},
      {"a question left unanswered",
       "goý at = giriz(\"Adyň: \")\nýaz \"Salam, \" + at\n",
       {out},
       {"Aýna"},
       "goý at = giriz(\"Adyň: \")\ngoý ýaş = giriz(\"Ýaşyň: \")\nýaz at\n",
       Failure::Unanswered,
       [](const CheckVerdict& v) { EXPECT_EQ(v.unanswered, "Ýaşyň: "); }},
      {"the answers are given",
       "goý at = giriz(\"Adyň: \")\nýaz \"Salam, \" + at\n",
       {out},
       {"Aýna"},
       "ýaz \"Salam, \" + giriz(\"Kim? \")\n",
       Failure::None},
      {"an error no check wants", "ýaz 1\n", {out}, {}, "ýaz 1\nýaz x\n", Failure::Error},
      {"a program that does not compile",
       "ýaz 1\n",
       {out},
       {},
       "ýaz (\n",
       Failure::Error,
       [](const CheckVerdict& v) { EXPECT_EQ(v.diagnostic->code.front(), 'E'); }},
      {"output and drawing at once",
       "ýaz 4\n" + kSquare,
       {out, drawing},
       {},
       "ýaz 4\nöňe 100\n",
       Failure::Drawing,
       [](const CheckVerdict& v) { EXPECT_FALSE(v.output); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LessonCheck wanted = made_from(c.solution, c.compare, c.answers);
    const CheckVerdict v = verdict_on(c.child, wanted);
    EXPECT_EQ(v.failure, c.failure);
    EXPECT_EQ(v.passed, c.failure == Failure::None);
    if (c.more) c.more(v);
  }
}

TEST(Check, MarksDifferencesInUtf16Units) {
  // "😀" takes two units: the differing letter after it starts at 3.
  const auto d = compare_output("a😀b\n", "a😀c\n", false);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->expected_range, (CharacterRange{3, 4}));
  EXPECT_EQ(d->got_range, (CharacterRange{3, 4}));
  // A line break more at the end is a difference exactly, none loosely.
  EXPECT_TRUE(compare_output("1\n", "1\n\n", false));
  EXPECT_FALSE(compare_output("1\n", "1\r\n\n", true));
  // Letters inserted in the middle: the stretch between the common start and end.
  const auto inserted = compare_output("Salam", "Saxxlam", false);
  EXPECT_EQ(inserted->expected_range, (CharacterRange{2, 2}));
  EXPECT_EQ(inserted->got_range, (CharacterRange{2, 4}));
}

TEST(Check, RefusesSolutionsThatCannotBeWhatATaskWants) {
  const std::atomic<bool> cancel{false};
  const auto refused = [&](const std::string& solution, std::vector<Comparison> compare) {
    auto made = record_check(solution, {}, std::move(compare), testing::test_limits(), cancel);
    return made ? Failure::None : made.error().failure;
  };
  EXPECT_EQ(refused("ýaz x\n", {Comparison::Output}), Failure::Error);
  EXPECT_EQ(refused("ýaz x\n", {Comparison::Diagnostic}), Failure::None);
  EXPECT_EQ(refused("ýaz 1\n", {Comparison::Diagnostic}), Failure::Diagnostic);
  EXPECT_EQ(refused("gaýtala 1000000000\n  goý a = 1\ngutardy\n", {Comparison::Diagnostic}),
            Failure::Budget);
  EXPECT_EQ(refused("ýaz giriz(\"?\")\n", {Comparison::Diagnostic}), Failure::Unanswered);
}

TEST(Check, RunsChecksOnSeveralThreadsWithTheSameVerdicts) {
  const std::string greet = "goý at = giriz(\"Adyň: \")\nýaz \"Salam, \" + at + \"!\"\n";
  std::vector<LessonCheck> checks;
  for (const char* name : {"Aýna", "Merdan", "Jeren", "Ýusup", "Gülälek"}) {
    checks.push_back(made_from(greet, {Comparison::Output}, {name}));
  }
  const std::atomic<bool> cancel{false};
  const std::string child =
      "goý at = giriz(\"?\")\neger at == \"Jeren\"\n  ýaz \"Salam!\"\n"
      "bolmasa\n  ýaz \"Salam, \" + at + \"!\"\ngutardy\n";
  for (const std::size_t threads : {1u, 4u, 16u}) {
    SCOPED_TRACE(threads);
    const auto verdicts = check_task(child, checks, testing::test_limits(), cancel, threads);
    ASSERT_EQ(verdicts.size(), 5u);
    for (std::size_t i = 0; i < verdicts.size(); ++i) EXPECT_EQ(verdicts[i].passed, i != 2);
    EXPECT_EQ(verdicts[2].output->got, "Salam!");
  }
}

TEST(Check, StopsWhenCancelled) {
  const LessonCheck wanted = made_from("ýaz 1\n", {Comparison::Output});
  const std::atomic<bool> cancel{true};
  const auto verdicts = check_task("gaýtala 1000000\n  goý a = 1\ngutardy\n", std::span(&wanted, 1),
                                   testing::test_limits(), cancel, 2);
  EXPECT_EQ(verdicts.front().failure, Failure::Cancelled);
}

}  // namespace
}  // namespace nuvra
