// Watching a run statement by statement: what a slow or stepping run shows the child.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvra {

struct ObservedVariable {
  enum class Scope { Local, Global };
  std::string name;
  Scope scope;
  std::string text;  // the value as written in a program, cut after kObservedTextLength characters
};

struct ObservedCall {
  std::string name;       // the function
  std::uint64_t line;     // where it was called from
  std::string arguments;  // as written in a program, with ", " between them
};

// A call that came back, and with what.
struct ObservedReturn {
  std::string name;
  std::string arguments;  // as in ObservedCall
  std::string value;      // as written in a program
};

struct ObservedSegment {
  double x1, y1, x2, y2;
  std::string colour;
};

// The run as it stands before a statement runs.
struct RunMoment {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::size_t depth = 0;            // calls under way; 0 at the top level
  std::vector<ObservedCall> calls;  // innermost first
  std::vector<ObservedVariable>
      variables;  // the innermost call's locals, then the globals, each by name
  std::vector<ObservedSegment> segments;  // drawn since the last moment
  std::vector<ObservedReturn> returned;   // since the last moment, in order; the latest few
  std::string_view output;                // everything written so far; valid during the call only
  double turtle_x = 0, turtle_y = 0,
         turtle_heading = -90;  // heading in degrees, 0 along +x, 90 down
  // When the time budget runs out, unless the run waits for a question or a pausing watcher first.
  std::chrono::steady_clock::time_point time_up;
};

// Values longer than this many characters are cut for the observer; a call's arguments each
// after the shorter length.
inline constexpr std::size_t kObservedTextLength = 200;
inline constexpr std::size_t kObservedArgumentLength = 40;
// The returns a moment keeps when more came since the last one shown.
inline constexpr std::size_t kObservedReturns = 16;

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Called before each statement runs. The run waits until it returns, and unless
  // takes_run_time() that wait counts like a question's: not towards the time budget. An
  // observer that pauses watches `cancel` and returns as soon as it is set; the run then ends
  // with E300.
  virtual void before_statement(const RunMoment& moment, const std::atomic<bool>& cancel) = 0;

  // True for an observer whose time is the run's own work rather than the child's pause (a
  // trace written as the run goes): the time budget counts it, and one that has to wait returns
  // by moment.time_up, when the run ends with E301.
  virtual bool takes_run_time() const { return false; }

  // Asked first at each statement: one the observer has no use for (a run at full speed between
  // two updates of the page) is not shown to it, and nothing is built for it. The segments drawn
  // meanwhile come with the next moment shown.
  virtual bool wants_moment(std::uint64_t line) {
    (void)line;
    return true;
  }

  // The run's state when it ended, however it ended: at the last statement it began, with the
  // calls still under way when it failed in one.
  virtual void run_ended(const RunMoment& moment) { (void)moment; }
};

}  // namespace nuvra
