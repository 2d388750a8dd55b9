// Runs the child watches: slowly, one statement at a time, or at full speed up to a stopping
// point. The page hears where the run is as "nuvra-trace" events: at every pause, and while it
// runs at most about 30 times a second (the latest state wins; segments drawn and text written
// meanwhile are gathered into the next event). Each event is numbered, and the next goes only
// once the page has said it took it (trace_taken): a page busy elsewhere is sent nothing more
// while the run goes on, and the newest state once it is back. The state the run ended in comes
// with the answer. A question shows the whole output so far, so each event says where in it its
// text begins.
#include <algorithm>
#include <chrono>

#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "commands/runs.hpp"
#include "nuvra/core/json.hpp"
#include "nuvra/core/observer.hpp"

namespace nuvra::host {
namespace {

using namespace runs;
using Clock = std::chrono::steady_clock;

constexpr auto kEventInterval = std::chrono::milliseconds(33);
constexpr std::uint64_t kMaxStepMs = 10'000;
constexpr std::size_t kMaxStopLines = 10'000;
constexpr const char* kNotWatched = "Bu programma ädimme-ädim işlemeýär.";

// The length of UTF-8 text as the page counts it: in UTF-16 code units.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80)
      units += byte >= 0xF0 ? 2 : 1;  // a character begins; above U+FFFF it takes two
  }
  return units;
}

// What was gathered since the last event, beside the moment itself.
struct Gathered {
  std::vector<ObservedSegment> segments;
  std::vector<ObservedReturn> returned;  // the latest kObservedReturns
  std::string output;
  std::size_t output_at = 0;  // where output begins in the whole output, as the page counts

  void clear() {
    segments.clear();
    returned.clear();
    output_at += utf16_length(output);
    output.clear();
  }
};

// Where a moment stands: its statement counted from 1, and whether the run went back to it
// (started again: the page draws and writes anew from the output and drawing it brings).
struct Place {
  std::uint64_t statement = 0;
  bool rewound = false;
};

Json moment_json(const std::string& run_id, std::uint64_t seq, const RunMoment& m,
                 const Gathered& gathered, Place place, bool paused) {
  Json calls = Json::array();
  for (const ObservedCall& call : m.calls)
    calls.push_back({{"name", call.name}, {"line", call.line}, {"arguments", call.arguments}});
  Json returned = Json::array();
  for (const ObservedReturn& r : gathered.returned)
    returned.push_back({{"name", r.name}, {"arguments", r.arguments}, {"value", r.value}});
  Json variables = Json::array();
  for (const ObservedVariable& v : m.variables) {
    variables.push_back({{"name", v.name},
                         {"scope", v.scope == ObservedVariable::Scope::Local ? "local" : "global"},
                         {"text", v.text}});
  }
  Json drawn = Json::array();
  for (const ObservedSegment& s : gathered.segments) {
    drawn.push_back({{"x1", s.x1}, {"y1", s.y1}, {"x2", s.x2}, {"y2", s.y2}, {"colour", s.colour}});
  }
  return Json{{"run_id", run_id},
              {"seq", seq},
              {"line", m.line},
              {"column", m.column},
              {"depth", m.depth},
              {"calls", std::move(calls)},
              {"returned", std::move(returned)},
              {"variables", std::move(variables)},
              {"segments", std::move(drawn)},
              {"turtle", {{"x", m.turtle_x}, {"y", m.turtle_y}, {"heading", m.turtle_heading}}},
              {"output", gathered.output},
              {"output_at", gathered.output_at},
              {"step", place.statement},
              {"rewound", place.rewound},
              {"paused", paused}};
}

// Stands between the run and the page: pauses where the page asks, and tells it where the run is.
class PageWatcher final : public PageObserver {
 public:
  PageWatcher(EventSink& events, std::string run_id, std::shared_ptr<WatchControl> control)
      : events_(events), run_id_(std::move(run_id)), control_(std::move(control)) {}

  void before_statement(const RunMoment& moment, const std::atomic<bool>& cancel) override {
    gather(moment);
    bool resumed = false;  // from a pause: the page knows where the run is
    bool shown = false;    // a slow run's statement is lit for the whole of its wait
    Clock::time_point slow_until{};
    for (bool done = false; !done;) {
      if (cancel.load()) return;
      bool show_pause = false;
      bool show_slow = false;
      {
        auto control = lock_member(control_->data);
        if (!control) return;
        WatchControl::Data& c = **control;
        if (c.stepping || c.stop_lines.contains(moment.line)) {
          if (c.released) {
            c.released = false;
            resumed = paused_;
            done = true;
          } else if (!paused_ || (!pause_shown_ && c.unacknowledged == 0)) {
            c.stepping = true;  // from a stopping point the run goes on as the page says
            c.paused_at = statements_;
            paused_ = true;
            show_pause = c.unacknowledged == 0;  // else once the page has taken the moment before
          } else {
            control_->wake.wait_for(control->lock(), kInputRecheck);
          }
        } else {
          c.released = false;  // a release is for a paused run only
          const Clock::time_point now = Clock::now();
          if (c.step_ms != 0 && slow_until == Clock::time_point{})
            slow_until = now + std::chrono::milliseconds(c.step_ms);
          if (c.step_ms == 0 || now >= slow_until) {
            done = true;
          } else if (!shown && c.unacknowledged == 0) {
            show_slow = true;
          } else {
            control_->wake.wait_until(control->lock(), std::min(slow_until, now + kInputRecheck));
          }
        }
      }
      // Never while holding the control, which the page's commands take.
      if (show_pause) pause_shown_ = show(true);
      if (show_slow) shown = show(false);
    }
    paused_ = pause_shown_ = false;
    if (!resumed && !shown && Clock::now() - last_event_ >= kEventInterval) show(false);
  }

  // At full speed the page needs a moment only now and then, and none while it has not taken
  // the last one.
  bool wants_moment(std::uint64_t line) override {
    ++statements_;
    auto control = lock_member(control_->data);
    if (!control) return true;
    WatchControl::Data& c = **control;
    if (c.replay_to != 0) {  // going back: at full speed, unseen, to the statement before
      if (statements_ < c.replay_to) return false;
      c.replay_to = 0;
      c.stepping = true;
      c.released = false;
      return true;
    }
    if (c.stepping || c.step_ms != 0 || c.stop_lines.contains(line)) return true;
    return c.unacknowledged == 0 && Clock::now() - last_event_ >= kEventInterval;
  }

  void run_ended(const RunMoment& moment) override {
    if (moment.line == 0) return;  // not one statement began
    gather(moment);
    end_ = moment_json(run_id_, ++sent_, last_, gathered_, {statements_, rewound_}, false);
  }

  Json end_moment() const override { return end_; }

  bool going_back(std::atomic<bool>& cancel) override {
    {
      auto control = lock_member(control_->data);
      if (!control || (*control)->replay_to == 0 || (*control)->stopped) return false;
      cancel.store(false);  // under the control, which a stop takes first
    }
    gathered_ = {};
    output_seen_ = 0;
    statements_ = 0;
    rewound_ = true;
    end_ = Json();
    paused_ = pause_shown_ = false;
    return true;
  }

 private:
  void gather(const RunMoment& moment) {
    Gathered& g = gathered_;
    g.segments.insert(g.segments.end(), moment.segments.begin(), moment.segments.end());
    g.returned.insert(g.returned.end(), moment.returned.begin(), moment.returned.end());
    if (g.returned.size() > kObservedReturns) {
      g.returned.erase(g.returned.begin(),
                       g.returned.end() - static_cast<std::ptrdiff_t>(kObservedReturns));
    }
    if (moment.output.size() > output_seen_) {
      g.output += moment.output.substr(output_seen_);
      output_seen_ = moment.output.size();
    }
    last_ = moment;
    last_.output = {};  // the run's own text, valid only during the call
  }

  // Sends what was gathered, unless the page has not taken the moment before: then it stays and
  // gathers on (false).
  bool show(bool paused) {
    std::uint64_t seq = 0;
    {
      auto control = lock_member(control_->data);
      if (!control || (*control)->unacknowledged != 0) return false;
      seq = (*control)->unacknowledged = ++sent_;
    }
    const Json moment =
        moment_json(run_id_, seq, last_, gathered_, {statements_, rewound_}, paused);
    if (!events_.emit("nuvra-trace", moment)) {
      auto control = lock_member(control_->data);  // no page took it, nor will
      if (control && (*control)->unacknowledged == seq) (*control)->unacknowledged = 0;
    }
    gathered_.clear();
    rewound_ = false;
    last_event_ = Clock::now();
    return true;
  }

  EventSink& events_;
  std::string run_id_;
  std::shared_ptr<WatchControl> control_;
  RunMoment last_;
  Gathered gathered_;
  std::size_t output_seen_ = 0;
  Clock::time_point last_event_{};
  std::uint64_t sent_ = 0;        // moments numbered so far, over every start of the run
  std::uint64_t statements_ = 0;  // begun since the run started (again)
  bool rewound_ = false;          // started again, and the page not yet told
  Json end_;                      // the state the run ended in
  bool paused_ = false;           // at the current statement
  bool pause_shown_ = false;      // and the page was sent the pause
};

std::uint64_t step_ms_of(const Arguments& read) {
  return std::min(read.unsigned_integer("stepMs"), kMaxStepMs);
}

std::set<std::uint64_t> lines_of(const Arguments& read, const std::string& key) {
  std::set<std::uint64_t> lines;
  for (const Json& line : read.list(key)) {
    if (line.is_number_integer() && line.get<std::int64_t>() > 0 && lines.size() < kMaxStopLines) {
      lines.insert(line.get<std::uint64_t>());
    }
  }
  return lines;
}

// The watched run `run_id`, or why there is none.
std::expected<std::shared_ptr<WatchControl>, std::string> watched_run(HostContext& host,
                                                                      const std::string& run_id) {
  auto active = lock_member(host.state.active_run);
  if (!active) return std::unexpected(active.error());
  if (!**active) return std::unexpected(kNoRunningProgram);
  const ActiveRun& run = ***active;
  if (run.run_id != run_id || run.cancel->load()) return std::unexpected(kAlreadyStopped);
  if (!run.watch) return std::unexpected(kNotWatched);
  return run.watch;
}

// Changes how the watched run goes on, and wakes it.
CommandResult steer(HostContext& host, const std::string& run_id,
                    const std::function<void(WatchControl::Data&)>& change) {
  const auto watch = watched_run(host, run_id);
  if (!watch) return failure(watch.error());
  {
    auto data = lock_member((*watch)->data);
    if (!data) return failure(data.error());
    change(**data);
  }
  (*watch)->wake.notify_all();
  return Json(nullptr);
}

}  // namespace

void CommandTable::add_watched_run_commands() {
  // As run_program, with the run watched: stepMs > 0 waits that long before each statement;
  // 0 pauses before the first one and after each step, or with fullSpeed runs at full speed up
  // to a stopping point.
  add_prepared("debug_program",
               [](HostContext& host, const Json& args) -> std::expected<Job, std::string> {
                 const Arguments read("debug_program", args);
                 std::string source = read.text("source");
                 std::string run_id = read.text("runId");
                 auto watch = std::make_shared<WatchControl>();
                 {
                   auto data = lock_member(watch->data);
                   if (!data) return std::unexpected(data.error());
                   (*data)->step_ms = step_ms_of(read);
                   (*data)->stepping = (*data)->step_ms == 0 && !read.flag("fullSpeed");
                   (*data)->stop_lines = lines_of(read, "stopLines");
                 }
                 return prepare_run(
                     host, std::move(source), run_id, watch,
                     [&host, run_id, watch] {
                       return std::make_unique<PageWatcher>(host.events, run_id, watch);
                     },
                     history::snapshot_for("debug_program", args));
               });

  // One statement, then a pause; a slow run pauses at its next statement.
  add("step_program", Runs::OnEventLoop, [](HostContext& host, const Json& args) -> CommandResult {
    return steer(host, Arguments("step_program", args).text("runId"), [](WatchControl::Data& c) {
      c.stepping = true;
      c.released = true;
    });
  });

  // Goes on at `stepMs` a statement, or at full speed (0) up to a stopping point or the end.
  add("continue_program", Runs::OnEventLoop,
      [](HostContext& host, const Json& args) -> CommandResult {
        const Arguments read("continue_program", args);
        const std::uint64_t step_ms = step_ms_of(read);
        return steer(host, read.text("runId"), [step_ms](WatchControl::Data& c) {
          c.stepping = false;
          c.step_ms = step_ms;
          c.released = true;
        });
      });

  // Back to the statement before the pause: the run starts again with the answers it was given
  // and pauses there unseen by the child until then. False at the first statement.
  add("step_back", Runs::OnEventLoop, [](HostContext& host, const Json& args) -> CommandResult {
    const std::string run_id = Arguments("step_back", args).text("runId");
    auto active = lock_member(host.state.active_run);
    if (!active) return failure(active.error());
    if (!**active) return failure(kNoRunningProgram);
    const ActiveRun& run = ***active;
    if (run.run_id != run_id || run.cancel->load()) return failure(kAlreadyStopped);
    if (!run.watch) return failure(kNotWatched);
    {
      auto data = lock_member(run.watch->data);
      if (!data) return failure(data.error());
      WatchControl::Data& c = **data;
      if (!c.stepping || c.paused_at <= 1) return Json(false);
      c.replay_to = c.paused_at - 1;
      c.unacknowledged = 0;
      c.released = false;
    }
    run.cancel->store(true);
    run.slot->wake.notify_all();
    run.watch->wake.notify_all();
    return Json(true);
  });

  // The page took the moment `seq`: the next may go, and a pause that waited for it goes now.
  add("trace_taken", Runs::OnEventLoop, [](HostContext& host, const Json& args) -> CommandResult {
    const Arguments read("trace_taken", args);
    const std::uint64_t seq = read.unsigned_integer("seq");
    return steer(host, read.text("runId"), [seq](WatchControl::Data& c) {
      if (c.unacknowledged == seq) c.unacknowledged = 0;
    });
  });

  add("set_stop_lines", Runs::OnEventLoop,
      [](HostContext& host, const Json& args) -> CommandResult {
        const Arguments read("set_stop_lines", args);
        std::set<std::uint64_t> lines = lines_of(read, "lines");
        return steer(host, read.text("runId"),
                     [&lines](WatchControl::Data& c) { c.stop_lines = std::move(lines); });
      });
}

}  // namespace nuvra::host
