// Speed of lessons: checking a task (five checks, one after another or on a pool of threads),
// and reading the largest pack there may be.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "nuvra/core/check.hpp"
#include "nuvra/core/lesson.hpp"

namespace {

// A task of the kind a lesson ends with: a question, a loop that prints, and a drawing of 360
// segments, checked with five answers for output and drawing.
const std::string kSolution =
    "goý n = san(giriz(\"San: \"))\n"
    "goý i = 1\n"
    "gaýtala n\n"
    "    ýaz tekst(i) + \" * \" + tekst(i) + \" = \" + tekst(i * i)\n"
    "    goý i = i + 1\n"
    "gutardy\n"
    "gaýtala 360\n"
    "    öňe 2\n"
    "    saga 1\n"
    "gutardy\n";

std::vector<nuvra::LessonCheck> five_checks() {
  const std::atomic<bool> cancel{false};
  std::vector<nuvra::LessonCheck> checks;
  for (const char* answer : {"10", "50", "100", "200", "400"}) {
    auto made = nuvra::record_check(kSolution, {answer},
                                    {nuvra::Comparison::Output, nuvra::Comparison::Drawing},
                                    nuvra::kIdeRunLimits, cancel);
    if (made) checks.push_back(std::move(*made));
  }
  return checks;
}

// The argument is the number of threads.
void BM_CheckTaskOfFiveChecks(benchmark::State& state) {
  const auto checks = five_checks();
  if (checks.size() != 5) state.SkipWithError("the solution does not make its checks");
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    auto verdicts = nuvra::check_task(kSolution, checks, nuvra::kIdeRunLimits, cancel,
                                      static_cast<std::size_t>(state.range(0)));
    if (!verdicts.back().passed) state.SkipWithError("the solution fails its own check");
    benchmark::DoNotOptimize(verdicts);
  }
}
BENCHMARK(BM_CheckTaskOfFiveChecks)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst a child's program can do to a check: run to the instruction budget, five times.
void BM_CheckTaskOfFiveChecksAtTheBudget(benchmark::State& state) {
  const auto checks = five_checks();
  const std::string endless = "goý a = 0\ngaýtala 100000000\n    goý a = a + 1\ngutardy\n";
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    auto verdicts = nuvra::check_task(endless, checks, nuvra::kIdeRunLimits, cancel,
                                      static_cast<std::size_t>(state.range(0)));
    if (verdicts.back().failure != nuvra::CheckVerdict::Failure::Budget) {
      state.SkipWithError("the program did not reach its budget");
    }
    benchmark::DoNotOptimize(verdicts);
  }
}
BENCHMARK(BM_CheckTaskOfFiveChecksAtTheBudget)
    ->Arg(1)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The largest drawing there may be, a figure drawn over itself, as a shape drawn elsewhere with
// one segment more: every move tried, each pairing all 10,000 segments.
void BM_CompareShapeOf10000Segments(benchmark::State& state) {
  const std::atomic<bool> cancel{false};
  const auto wanted =
      nuvra::run_with_answers(std::string_view("gaýtala 10000\n    öňe 3\n    saga 7\ngutardy\n"),
                              {}, nuvra::kIdeRunLimits, cancel);
  const auto drawn = nuvra::run_with_answers(
      std::string_view("saga 90\nöňe 1\nçepe 90\ngaýtala 9999\n    öňe 3\n    saga 7\ngutardy\n"),
      {}, nuvra::kIdeRunLimits, cancel);
  for (auto _ : state) {
    auto difference = nuvra::compare_drawing(wanted.drawing, drawn.drawing, true);
    benchmark::DoNotOptimize(difference);
  }
}
BENCHMARK(BM_CompareShapeOf10000Segments)->Unit(benchmark::kMillisecond);

// A pack just under 4 MiB: about 500 tasks with texts, hints, starting code, and five checks each
// with answers, output and a drawing.
std::string largest_pack() {
  nuvra::Lesson lesson;
  lesson.title = {"Uly sapak", "A large lesson"};
  lesson.description = {std::string(2000, 'a'), std::nullopt};
  for (int t = 0; t < 500; ++t) {
    nuvra::LessonTask task;
    task.id = "ýumuş-" + std::to_string(t);
    task.title = "Ýumuş " + std::to_string(t);
    task.text = "Sanlary ýaz we inedördül çyz.\nHer sany öz setirinde ýaz.\n";
    task.starting_code = "goý san = 1\n";
    task.hints = {"Gaýtala ulan.", "Reňk saýla."};
    for (int c = 0; c < 5; ++c) {
      nuvra::LessonCheck check;
      check.answers = {"Aýna", std::to_string(c)};
      check.compare = {nuvra::Comparison::LooseOutput, nuvra::Comparison::Drawing};
      for (int line = 0; line < 72; ++line)
        check.output += "Salam, Aýna! " + std::to_string(line) + "\n";
      for (int s = 0; s < 8; ++s) {
        check.drawing.push_back({s * 10.5, -s * 3.25, s * 10.5 + 100, -s * 3.25, "#3b82f6"});
      }
      task.checks.push_back(std::move(check));
    }
    lesson.tasks.push_back(std::move(task));
  }
  std::string bytes = nuvra::write_lesson(lesson);
  // Trimmed to the limit by tasks, so that it is the largest pack that is still read.
  while (bytes.size() > nuvra::LessonLimits::max_pack_bytes) {
    lesson.tasks.pop_back();
    bytes = nuvra::write_lesson(lesson);
  }
  return bytes;
}

void BM_ReadLessonPackOf4MiB(benchmark::State& state) {
  const std::string bytes = largest_pack();
  for (auto _ : state) {
    auto lesson = nuvra::read_lesson(bytes);
    if (!lesson) state.SkipWithError(nuvra::describe(lesson.error()).c_str());
    benchmark::DoNotOptimize(lesson);
  }
  state.counters["pack_bytes"] = static_cast<double>(bytes.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadLessonPackOf4MiB)->Unit(benchmark::kMillisecond);

}  // namespace
