#include "nuvra/core/check.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "unicode.hpp"

namespace nuvra {
namespace {

// Answers the program's questions from the check's list, and notes the first one it could not.
class Answers final : public InputProvider {
 public:
  Answers(std::span<const std::string> answers, ScriptedRun& run) : answers_(answers), run_(run) {}

  std::expected<std::string, InputError> request_input(const InputRequest& request,
                                                       const std::atomic<bool>& cancel) override {
    if (cancel.load()) return std::unexpected(InputError::Cancelled);
    ++run_.questions;
    if (next_ < answers_.size()) return answers_[next_++];
    if (!run_.unanswered) run_.unanswered = request.prompt;
    return std::unexpected(InputError::EndOfInput);
  }

 private:
  std::span<const std::string> answers_;
  std::size_t next_ = 0;
  ScriptedRun& run_;
};

// Keeps every segment of the run without stopping it: no moment is wanted, so all the segments
// arrive with the end.
class DrawingRecorder final : public RunObserver {
 public:
  explicit DrawingRecorder(std::vector<Segment>& drawing) : drawing_(drawing) {}
  void before_statement(const RunMoment&, const std::atomic<bool>&) override {}
  bool wants_moment(std::uint64_t) override { return false; }
  void run_ended(const RunMoment& moment) override { drawing_ = moment.segments; }

 private:
  std::vector<Segment>& drawing_;
};

// ---- output ----

// A line as code points, each with its offset in UTF-16 code units.
struct Decoded {
  std::vector<char32_t> points;
  std::vector<std::size_t> offsets;  // one more than points: the end
};

Decoded decode_line(std::string_view line) {
  Decoded out;
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < line.size();) {
    const unicode::Decoded d = unicode::decode(line, pos);
    pos += d.length;
    out.points.push_back(d.code_point);
    out.offsets.push_back(units);
    units += d.code_point >= 0x10000 ? 2 : 1;
  }
  out.offsets.push_back(units);
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text, bool loose) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (loose) {
      // Blanks at the end of the line, a carriage return among them.
      while (!line.empty()) {
        std::size_t last = line.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(line[last]) & 0xC0) == 0x80) --last;
        const char32_t c = unicode::decode(line, last).code_point;
        if (c != '\r' && !unicode::is_white_space(c)) break;
        line = line.substr(0, last);
      }
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (loose) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  }
  return lines;
}

bool same_point(char32_t a, char32_t b, bool loose) {
  return a == b || (loose && unicode::fold_case(a) == unicode::fold_case(b));
}

bool same_line(std::string_view a, std::string_view b, bool loose) {
  if (a == b) return true;
  if (!loose) return false;
  const Decoded x = decode_line(a);
  const Decoded y = decode_line(b);
  return std::ranges::equal(x.points, y.points,
                            [](char32_t p, char32_t q) { return same_point(p, q, true); });
}

// The stretch between the longest common start and the longest common end of the two lines.
void mark_difference(OutputDifference& d, bool loose) {
  const Decoded e = decode_line(d.expected.value_or(""));
  const Decoded g = decode_line(d.got.value_or(""));
  const std::size_t shorter = std::min(e.points.size(), g.points.size());
  std::size_t prefix = 0;
  while (prefix < shorter && same_point(e.points[prefix], g.points[prefix], loose)) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix && same_point(e.points[e.points.size() - 1 - suffix],
                                                 g.points[g.points.size() - 1 - suffix], loose)) {
    ++suffix;
  }
  d.expected_range = {e.offsets[prefix], e.offsets[e.points.size() - suffix]};
  d.got_range = {g.offsets[prefix], g.offsets[g.points.size() - suffix]};
}

// ---- drawing ----

constexpr double kTolerance = 0.5;

bool near(double ax, double ay, double bx, double by, double tolerance) {
  const double dx = ax - bx;
  const double dy = ay - by;
  return dx * dx + dy * dy <= tolerance * tolerance;
}

enum class Way { forward, backward };

bool fits(const Segment& want, const Segment& got, double mx, double my, Way way,
          double tolerance = kTolerance) {
  if (way == Way::forward) {
    return near(want.x1, want.y1, got.x1 + mx, got.y1 + my, tolerance) &&
           near(want.x2, want.y2, got.x2 + mx, got.y2 + my, tolerance);
  }
  return near(want.x1, want.y1, got.x2 + mx, got.y2 + my, tolerance) &&
         near(want.x2, want.y2, got.x1 + mx, got.y1 + my, tolerance);
}

// The drawn segments by the unit square their (moved) start lies in, so that those that may fit
// a wanted segment are found in at most four squares, and a paired one is taken out of its own.
class StartGrid {
 public:
  StartGrid(std::span<const Segment> got, double mx, double my) {
    for (std::size_t g = 0; g < got.size(); ++g) {
      cells_[key(std::floor(got[g].x1 + mx), std::floor(got[g].y1 + my))].push_back(g);
    }
  }

  // Takes out and gives the first drawn segment starting within the tolerance of (x, y) that
  // `fits` accepts; `looked` counts those looked at.
  template <typename Fits>
  std::optional<std::size_t> take(double x, double y, Fits&& fits, std::size_t& looked) {
    for (const double cx : {std::floor(x - kTolerance), std::floor(x + kTolerance)}) {
      for (const double cy : {std::floor(y - kTolerance), std::floor(y + kTolerance)}) {
        const auto cell = cells_.find(key(cx, cy));
        if (cell == cells_.end()) continue;
        std::vector<std::size_t>& list = cell->second;
        looked += list.size();
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (!fits(list[i])) continue;
          const std::size_t found = list[i];
          list[i] = list.back();
          list.pop_back();
          return found;
        }
      }
    }
    return std::nullopt;
  }

 private:
  static std::uint64_t key(double cx, double cy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(cx)))
            << 32) |
           static_cast<std::uint32_t>(static_cast<std::int32_t>(cy));
  }
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

// Pairs wanted and drawn segments, the drawn ones moved by (mx, my): first those drawn as
// wanted, then those drawn the other way, then those in another colour.
DrawingDifference pair_segments(std::span<const Segment> expected, std::span<const Segment> got,
                                double mx, double my) {
  StartGrid grid(got, mx, my);
  std::vector<bool> wanted_done(expected.size()), drawn_done(got.size());
  DrawingDifference d;
  d.moved_x = mx;
  d.moved_y = my;
  // One pass over the wanted segments not yet paired; `ways` are the directions it looks in.
  const auto pass = [&](bool same_colour, std::initializer_list<Way> ways, double tolerance,
                        auto&& paired) {
    // The drawn segments only get fewer: a wanted one like one that found none finds none
    // either. Remembered where the search was long, so that a drawing of thousands of alike
    // segments is looked through once, not once for each.
    constexpr std::size_t kLongSearch = 16;
    std::set<std::tuple<double, double, double, double, std::string_view>> found_none;
    for (std::size_t w = 0; w < expected.size(); ++w) {
      if (wanted_done[w]) continue;
      const Segment& want = expected[w];
      const auto like =
          std::tuple(want.x1, want.y1, want.x2, want.y2, std::string_view(want.colour));
      if (!found_none.empty() && found_none.contains(like)) continue;
      bool any = false;
      std::size_t looked = 0;
      for (const Way way : ways) {
        const auto found = grid.take(
            way == Way::forward ? want.x1 : want.x2, way == Way::forward ? want.y1 : want.y2,
            [&](std::size_t g) {
              return (want.colour == got[g].colour) == same_colour &&
                     fits(want, got[g], mx, my, way, tolerance);
            },
            looked);
        if (!found) continue;
        wanted_done[w] = drawn_done[*found] = true;
        paired(want, got[*found]);
        any = true;
        break;
      }
      if (!any && looked > kLongSearch) found_none.insert(like);
    }
  };
  // The same segments first: of many close ones (a figure drawn over itself again and again)
  // each is paired with its own, not with a neighbour whose own is then left alone.
  pass(true, {Way::forward}, 0, [](const Segment&, const Segment&) {});
  pass(true, {Way::forward}, kTolerance, [](const Segment&, const Segment&) {});
  pass(true, {Way::backward}, kTolerance,
       [&](const Segment&, const Segment& g) { d.reversed.push_back(g); });
  pass(false, {Way::forward, Way::backward}, kTolerance, [&](const Segment& w, const Segment& g) {
    d.wrong_colour.push_back({w, g});
  });
  for (std::size_t w = 0; w < expected.size(); ++w) {
    if (!wanted_done[w]) d.missing.push_back(expected[w]);
  }
  for (std::size_t g = 0; g < got.size(); ++g) {
    if (!drawn_done[g]) d.extra.push_back(got[g]);
  }
  return d;
}

// Between two ways of laying a shape over another, the one with fewer faults, then with fewer
// segments the other way round.
bool better(const DrawingDifference& a, const DrawingDifference& b) {
  const auto faults = [](const DrawingDifference& d) {
    return std::pair(d.missing.size() + d.extra.size() + d.wrong_colour.size(), d.reversed.size());
  };
  return faults(a) < faults(b);
}

// Where the lowest corner of the drawing's bounds lies.
std::pair<double, double> lowest_corner(std::span<const Segment> drawing) {
  double x = std::numeric_limits<double>::infinity(), y = x;
  for (const Segment& s : drawing) {
    x = std::min({x, s.x1, s.x2});
    y = std::min({y, s.y1, s.y2});
  }
  return drawing.empty() ? std::pair{0.0, 0.0} : std::pair{x, y};
}

// A shape may have been drawn anywhere. The moves tried: the one that lays the bounds over each
// other, and those that lay one of the first wanted segments over a drawn one of the same length
// and direction (so that a segment too many or too few does not spoil the rest).
DrawingDifference pair_shapes(std::span<const Segment> expected, std::span<const Segment> got) {
  constexpr std::size_t kMaxMoves = 16;
  constexpr std::size_t kWantedTried = 8;
  const auto [ex, ey] = lowest_corner(expected);
  const auto [gx, gy] = lowest_corner(got);
  DrawingDifference best = pair_segments(expected, got, ex - gx, ey - gy);
  // A move within the tolerance of one tried already pairs the same segments (a figure drawn
  // over itself offers the same move many times).
  std::vector<std::pair<double, double>> tried = {{ex - gx, ey - gy}};
  for (std::size_t w = 0; w < expected.size() && w < kWantedTried; ++w) {
    const Segment& want = expected[w];
    for (const Segment& g : got) {
      for (const Way way : {Way::forward, Way::backward}) {
        if (best.matches() || tried.size() > kMaxMoves) return best;
        const double mx = want.x1 - (way == Way::forward ? g.x1 : g.x2);
        const double my = want.y1 - (way == Way::forward ? g.y1 : g.y2);
        if (!fits(want, g, mx, my, way) || std::ranges::any_of(tried, [&](const auto& move) {
              return near(move.first, move.second, mx, my, kTolerance);
            })) {
          continue;
        }
        tried.emplace_back(mx, my);
        DrawingDifference moved = pair_segments(expected, got, mx, my);
        if (better(moved, best)) best = std::move(moved);
      }
    }
  }
  return best;
}

// The run of a program that did not compile: its diagnostic, and nothing else.
ScriptedRun not_compiled(const DiagnosticList& diagnostics) {
  ScriptedRun out;
  out.result.success = false;
  out.result.diagnostics = diagnostics;
  return out;
}

bool wants(const LessonCheck& check, Comparison comparison) {
  return std::ranges::find(check.compare, comparison) != check.compare.end();
}

}  // namespace

ScriptedRun run_with_answers(const CompiledProgram& program, std::span<const std::string> answers,
                             const RunLimits& limits, const std::atomic<bool>& cancel) {
  ScriptedRun out;
  Answers input(answers, out);
  DrawingRecorder recorder(out.drawing);
  out.result = run(program, limits, cancel, input, &recorder);
  return out;
}

ScriptedRun run_with_answers(std::string_view source, std::span<const std::string> answers,
                             const RunLimits& limits, const std::atomic<bool>& cancel) {
  const auto start = std::chrono::steady_clock::now();
  const auto compiled = compile(source);
  ScriptedRun out = compiled ? run_with_answers(*compiled, answers, limits, cancel)
                             : not_compiled(compiled.error());
  out.result.execution_time_ms =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
  return out;
}

std::optional<OutputDifference> compare_output(std::string_view expected, std::string_view got,
                                               bool loose) {
  if (expected == got) return std::nullopt;
  const auto want = split_lines(expected, loose);
  const auto have = split_lines(got, loose);
  for (std::size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
    const bool both = i < want.size() && i < have.size();
    if (both && same_line(want[i], have[i], loose)) continue;
    OutputDifference d;
    d.line = i + 1;
    if (i < want.size()) d.expected = std::string(want[i]);
    if (i < have.size()) d.got = std::string(have[i]);
    mark_difference(d, loose);
    return d;
  }
  return std::nullopt;
}

DrawingDifference compare_drawing(std::span<const Segment> expected, std::span<const Segment> got,
                                  bool as_shape) {
  return as_shape ? pair_shapes(expected, got) : pair_segments(expected, got, 0, 0);
}

bool is_budget_code(std::string_view code) {
  return code >= "E301" && code <= "E307" && code.size() == 4;
}

CheckVerdict judge(const LessonCheck& wanted, ScriptedRun run) {
  using Failure = CheckVerdict::Failure;
  CheckVerdict v;
  const RunResult& result = run.result;
  if (!result.diagnostics.empty()) v.diagnostic = result.diagnostics.front();
  v.unanswered = run.unanswered;
  const bool wants_diagnostic = wants(wanted, Comparison::Diagnostic);
  if (wants_diagnostic) v.wanted_diagnostic = wanted.diagnostic;
  const bool ended_as_wanted =
      wants_diagnostic && v.diagnostic && v.diagnostic->code == wanted.diagnostic;

  const auto fail = [&](Failure failure) {
    if (v.failure == Failure::None) v.failure = failure;
  };
  if (result.cancelled) {
    fail(Failure::Cancelled);
  } else if (!ended_as_wanted) {
    if (run.unanswered) {
      fail(Failure::Unanswered);
    } else if (wants_diagnostic) {
      fail(Failure::Diagnostic);
    } else if (v.diagnostic) {
      fail(is_budget_code(v.diagnostic->code) ? Failure::Budget : Failure::Error);
    }
  }

  const bool loose = wants(wanted, Comparison::LooseOutput);
  if (loose || wants(wanted, Comparison::Output)) {
    v.output = compare_output(wanted.output, result.output, loose);
    if (v.output) fail(Failure::Output);
  }
  const bool shape = wants(wanted, Comparison::Shape);
  if (shape || wants(wanted, Comparison::Drawing)) {
    v.drawing = compare_drawing(wanted.drawing, run.drawing, shape);
    if (!v.drawing->matches()) fail(Failure::Drawing);
  }
  v.passed = v.failure == Failure::None;
  v.run = std::move(run);
  return v;
}

CheckVerdict check(const CompiledProgram& program, const LessonCheck& wanted,
                   const RunLimits& limits, const std::atomic<bool>& cancel) {
  return judge(wanted, run_with_answers(program, wanted.answers, limits, cancel));
}

std::vector<CheckVerdict> check_task(std::string_view source, std::span<const LessonCheck> checks,
                                     const RunLimits& limits, const std::atomic<bool>& cancel,
                                     std::size_t threads) {
  std::vector<CheckVerdict> verdicts(checks.size());
  const auto compiled = compile(source);
  if (!compiled) {
    for (std::size_t i = 0; i < checks.size(); ++i) {
      verdicts[i] = judge(checks[i], not_compiled(compiled.error()));
    }
    return verdicts;
  }
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < checks.size(); i = next++) {
      verdicts[i] = check(*compiled, checks[i], limits, cancel);
    }
  };
  const std::size_t helpers = std::min(std::max<std::size_t>(threads, 1), checks.size());
  std::vector<std::jthread> pool;
  for (std::size_t t = 1; t < helpers; ++t) pool.emplace_back(work);
  work();
  return verdicts;
}

std::expected<LessonCheck, CheckVerdict> record_check(std::string_view solution,
                                                      std::vector<std::string> answers,
                                                      std::vector<Comparison> compare,
                                                      const RunLimits& limits,
                                                      const std::atomic<bool>& cancel) {
  LessonCheck check;
  check.answers = std::move(answers);
  check.compare = std::move(compare);
  ScriptedRun run = run_with_answers(solution, check.answers, limits, cancel);
  if (wants(check, Comparison::Output) || wants(check, Comparison::LooseOutput)) {
    check.output = run.result.output;
  }
  if (wants(check, Comparison::Drawing) || wants(check, Comparison::Shape)) {
    check.drawing = run.drawing;
  }
  if (wants(check, Comparison::Diagnostic) && !run.result.diagnostics.empty()) {
    check.diagnostic = run.result.diagnostics.front().code;
  }
  CheckVerdict verdict = judge(check, std::move(run));
  // A wanted diagnostic may not be a budget's or an unanswered question's: those say more about
  // the machine and the answers than about the program.
  if (verdict.passed && verdict.unanswered) {
    verdict.failure = CheckVerdict::Failure::Unanswered;
  } else if (verdict.passed && verdict.diagnostic && is_budget_code(verdict.diagnostic->code)) {
    verdict.failure = CheckVerdict::Failure::Budget;
  }
  verdict.passed = verdict.failure == CheckVerdict::Failure::None;
  if (!verdict.passed) return std::unexpected(std::move(verdict));
  return check;
}

}  // namespace nuvra
