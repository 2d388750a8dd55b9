// Watched runs through the commands, as the page drives them: steps, stopping points, speed,
// and stopping, with the "nuvra-trace" events the page draws from.
#include "host_fixture.hpp"

namespace nuvra::host {
namespace {

using WatchedRuns = testing::HostTest;
using namespace std::chrono_literals;

constexpr const char* kCounting = "goý s = 0\ngaýtala 3\n  goý s = s + 1\ngutardy\nýaz s\n";

Json debug_args(const std::string& source, const std::string& run_id, std::uint64_t step_ms,
                Json stop_lines = Json::array()) {
  return {{"source", source},
          {"runId", run_id},
          {"stepMs", step_ms},
          {"stopLines", std::move(stop_lines)}};
}

// The value of a variable in a trace event, or "" when it has none.
std::string value_of(const Json& event, const std::string& name) {
  for (const Json& v : event["variables"]) {
    if (v["name"] == name) return v["text"];
  }
  return "";
}

TEST_F(WatchedRuns, SteppingPausesBeforeEachStatementAndContinueRunsToTheEnd) {
  auto run = start("debug_program", debug_args(kCounting, "w", 0));
  const Json first = events_.wait_for(1).second;
  EXPECT_EQ(events_.wait_for(1).first, "nuvra-trace");
  EXPECT_EQ(first["run_id"], "w");
  EXPECT_EQ(first["line"], 1);
  EXPECT_EQ(first["paused"], true);
  EXPECT_EQ(value_of(first, "s"), "");

  // Three steps: the lit line and the value follow.
  const std::pair<int, std::string> expected[] = {{2, "0"}, {3, "0"}, {3, "1"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    ASSERT_TRUE(call("step_program", {{"runId", "w"}}).has_value());
    const Json event = events_.wait_for(2 + i).second;
    EXPECT_EQ(event["line"], expected[i].first) << i;
    EXPECT_EQ(event["paused"], true);
    EXPECT_EQ(value_of(event, "s"), expected[i].second) << i;
  }
  ASSERT_TRUE(call("continue_program", {{"runId", "w"}, {"stepMs", 0}}).has_value());
  const Json result = run.get().value();
  EXPECT_EQ(result["stdout"], "3\n");
  EXPECT_EQ(result["success"], true);
  // The last state the run reached comes with the answer.
  const Json last = result.at("trace");
  EXPECT_EQ(last["line"], 5);
  EXPECT_EQ(last["paused"], false);
  EXPECT_EQ(value_of(last, "s"), "3");
  // The same program run plainly gives the same result.
  const Json plain = call("run_program", {{"source", kCounting}, {"runId", "p"}}).value();
  EXPECT_EQ(plain["stdout"], result["stdout"]);
  EXPECT_EQ(plain["instructions"], result["instructions"]);
}

TEST_F(WatchedRuns, AStoppingPointPausesASlowRunAndStopEndsIt) {
  auto run = start("debug_program", debug_args(kCounting, "w", 5, Json::array({3})));
  // A slow run shows where it is as it goes, then pauses at the stopping point.
  Json paused;
  std::size_t seen = 1;
  for (; paused.is_null() || paused["paused"] != true; ++seen) {
    paused = events_.wait_for(seen).second;
    ASSERT_FALSE(paused.is_null());
    if (paused["paused"] != true) {
      EXPECT_LT(paused["line"], 3);
    }
  }
  EXPECT_EQ(paused["line"], 3);
  EXPECT_EQ(paused["paused"], true);
  EXPECT_EQ(value_of(paused, "s"), "0");
  // Continue: the run pauses at the stopping point again on the loop's next round.
  ASSERT_TRUE(call("continue_program", {{"runId", "w"}, {"stepMs", 5}}).has_value());
  for (std::size_t n = seen;; ++n) {
    const Json event = events_.wait_for(n).second;
    ASSERT_FALSE(event.is_null());
    if (event["paused"] == true) {
      EXPECT_EQ(event["line"], 3);
      EXPECT_EQ(value_of(event, "s"), "1");
      break;
    }
  }
  // Without stopping points the run would go on; stop ends it at once, while paused.
  ASSERT_TRUE(call("set_stop_lines", {{"runId", "w"}, {"lines", Json::array()}}).has_value());
  ASSERT_TRUE(call("stop_program", {{"runId", "w"}}).has_value());
  const Json result = run.get().value();
  EXPECT_EQ(result["cancelled"], true);
  EXPECT_EQ(result["diagnostics"][0]["code"], "E300");
  EXPECT_EQ(result["diagnostics"][0]["line"], 3);
}

TEST_F(WatchedRuns, AFullSpeedRunPausesFirstAtAStoppingPointAndEventsCarryTheOutput) {
  Json args = debug_args("ýaz \"ň\"\nýaz 2\nýaz 3\n", "w", 0, Json::array({3}));
  args["fullSpeed"] = true;
  auto run = start("debug_program", args);
  std::string output;
  std::size_t n = 1;
  for (Json event; event["paused"] != true; ++n) {
    event = events_.wait_for(n).second;
    ASSERT_FALSE(event.is_null());
    // Where the text begins, counted as the page counts: "ň" is one unit in two bytes.
    EXPECT_EQ(event["output_at"], output.empty() ? 0 : output.size() - 1);
    output += event["output"].get<std::string>();
    if (event["paused"] == true) {
      EXPECT_EQ(event["line"], 3);
    }
  }
  EXPECT_EQ(output, "ň\n2\n");
  ASSERT_TRUE(call("continue_program", {{"runId", "w"}, {"stepMs", 0}}).has_value());
  const Json result = run.get().value();
  EXPECT_EQ(result["stdout"], "ň\n2\n3\n");
  for (; n <= events_.size(); ++n)
    output += events_.wait_for(n).second["output"].get<std::string>();
  EXPECT_EQ(result.at("trace")["output_at"], output.size() - 1);
  output += result.at("trace")["output"].get<std::string>();
  EXPECT_EQ(output, "ň\n2\n3\n");
}

TEST_F(WatchedRuns, EventsCarryTheCallsAndWhatWasDrawn) {
  const char* program =
      "funksiýa çyz(n)\n  eger n > 0\n    öňe 10\n    çyz(n - 1)\n  gutardy\n  gaýtar "
      "0\ngutardy\nçyz(2)\n";
  auto run = start("debug_program", debug_args(program, "w", 0, Json::array({6})));
  ASSERT_TRUE(events_.wait_for(1).second["paused"] == true);  // before the first statement
  ASSERT_TRUE(call("continue_program", {{"runId", "w"}, {"stepMs", 0}}).has_value());
  // The deepest call reaches `gaýtar 0` first: two segments drawn on the way.
  Json at_return;
  for (std::size_t n = 2; at_return.is_null(); ++n) {
    const Json event = events_.wait_for(n).second;
    ASSERT_FALSE(event.is_null());
    if (event["paused"] == true) at_return = event;
  }
  EXPECT_EQ(at_return["line"], 6);
  EXPECT_EQ(at_return["depth"], 3);
  EXPECT_EQ(at_return["calls"].dump(),
            R"([{"name":"çyz","line":4,"arguments":"0"},{"name":"çyz","line":4,"arguments":"1"},)"
            R"({"name":"çyz","line":8,"arguments":"2"}])");
  EXPECT_EQ(value_of(at_return, "n"), "0");
  std::size_t segments = 0;
  for (std::size_t n = 1; n <= events_.size(); ++n)
    segments += events_.wait_for(n).second["segments"].size();
  EXPECT_EQ(segments, 2u);
  EXPECT_DOUBLE_EQ(at_return["turtle"]["y"].get<double>(), -20);
  ASSERT_TRUE(call("set_stop_lines", {{"runId", "w"}, {"lines", Json::array()}}).has_value());
  ASSERT_TRUE(call("continue_program", {{"runId", "w"}, {"stepMs", 0}}).has_value());
  EXPECT_EQ(run.get().value()["success"], true);
}

// The calls that came back since the last event, as the page shows them.
TEST_F(WatchedRuns, EventsCarryWhatTheCallsGaveBack) {
  const char* program =
      "funksiýa faktorial(n)\n  eger n <= 1\n    gaýtar 1\n  gutardy\n"
      "  gaýtar n * faktorial(n - 1)\ngutardy\ngoý a = faktorial(3)\nýaz a\n";
  Json args = debug_args(program, "w", 0, Json::array({8}));
  args["fullSpeed"] = true;
  auto run = start("debug_program", args);
  Json paused;
  for (std::size_t n = 1; paused.is_null(); ++n) {
    const Json event = events_.wait_for(n).second;
    ASSERT_FALSE(event.is_null());
    if (event["paused"] == true) paused = event;
  }
  EXPECT_EQ(paused["returned"].dump(), R"([{"name":"faktorial","arguments":"1","value":"1"},)"
                                       R"({"name":"faktorial","arguments":"2","value":"2"},)"
                                       R"({"name":"faktorial","arguments":"3","value":"6"}])");
  ASSERT_TRUE(call("step_program", {{"runId", "w"}}).has_value());
  EXPECT_EQ(run.get().value().at("trace")["returned"], Json::array());
}

// A slow run lights the statement about to run as its wait begins, not once it is over.
TEST_F(WatchedRuns, ASlowRunShowsEachStatementAsItsWaitBegins) {
  auto run = start("debug_program", debug_args(kCounting, "w", 10'000));
  const Json first = events_.wait_for(1).second;
  EXPECT_EQ(first["line"], 1);
  EXPECT_EQ(first["paused"], false);
  ASSERT_TRUE(call("stop_program", {{"runId", "w"}}).has_value());
  const Json result = run.get().value();
  EXPECT_EQ(result["diagnostics"][0]["line"], 1);  // still waiting before the first statement
}

// A watched run followed as the page follows it: each pause with the whole output and drawing
// so far, begun anew when the run went back.
class Follower {
 public:
  std::string take(const Json& e) {
    if (e["rewound"] == true) {
      output_.clear();
      segments_ = Json::array();
    }
    output_ = output_.substr(0, e["output_at"].get<std::size_t>()) + e["output"].get<std::string>();
    for (const Json& segment : e["segments"]) segments_.push_back(segment);
    return e["line"].dump() + " " + e["calls"].dump() + " " + e["variables"].dump() + " " +
           e["turtle"].dump() + " " + output_ + " " + segments_.dump();
  }

 private:
  std::string output_;
  Json segments_ = Json::array();
};

// Going back a step starts the run again with the answers it was given and pauses at the
// statement before: for every statement of each program, exactly the moment shown going forward.
TEST_F(WatchedRuns, GoingBackAStepShowsWhatGoingForwardShowed) {
  const char* programs[] = {
      kCounting,
      "funksiýa faktorial(n)\n  eger n <= 1\n    gaýtar 1\n  gutardy\n"
      "  gaýtar n * faktorial(n - 1)\ngutardy\nýaz faktorial(3)\n",
      "goý a = giriz(\"a? \")\ngoý b = san(a) * 2\nýaz b\ngoý c = giriz(\"c? \")\nýaz a + c\n",
      "reňk \"gyzyl\"\ngaýtala 4\n  öňe 30\n  saga 90\ngutardy\nýaz 1\n",
      "goý s = []\ngaýtala 3\n  goý s = goş(s, \"a\")\ngutardy\nýaz uzynlyk(s)\n",
  };
  std::atomic<int> asked{0};
  events_.received = [this, &asked](const std::string& event, const Json& payload) {
    if (event == "nuvra-trace")
      call("trace_taken", {{"runId", payload["run_id"]}, {"seq", payload["seq"]}});
    if (event == "nuvra-input") {
      ++asked;
      call("submit_input", {{"runId", payload["run_id"]},
                            {"requestId", payload["request_id"]},
                            {"value", std::to_string(asked.load())}});
    }
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    // The next pause after the first `from` events, or null once the run ended.
    const auto next_pause = [this](std::size_t& from, const std::future<CommandResult>& run) {
      for (;;) {
        if (events_.size() > from) {
          const auto [name, event] = events_.wait_for(++from);
          if (name == "nuvra-trace" && event["paused"] == true) return event;
        } else if (run.wait_for(10ms) == std::future_status::ready && events_.size() == from) {
          return Json();
        }
      }
    };
    std::vector<std::string> forward;
    std::size_t from = events_.size();
    const int asked_before = asked.load();
    {
      auto run = start("debug_program", debug_args(program, "f", 0));
      Follower page;
      for (Json e = next_pause(from, run); !e.is_null(); e = next_pause(from, run)) {
        forward.push_back(page.take(e));
        ASSERT_TRUE(call("step_program", {{"runId", "f"}}).has_value());
      }
      ASSERT_EQ(run.get().value()["success"], true);
    }
    const int answers = asked.load() - asked_before;
    ASSERT_GE(forward.size(), 4u);

    asked = asked_before;  // the same answers again
    auto run = start("debug_program", debug_args(program, "b", 0));
    Follower page;
    Json at = next_pause(from, run);
    for (std::size_t i = 1; i < forward.size(); ++i) {
      page.take(at);
      ASSERT_TRUE(call("step_program", {{"runId", "b"}}).has_value());
      at = next_pause(from, run);
    }
    EXPECT_EQ(page.take(at), forward.back());
    const int asked_at_end = asked.load();
    for (std::size_t i = forward.size() - 1; i-- > 0;) {
      ASSERT_EQ(call("step_back", {{"runId", "b"}}).value(), true);
      at = next_pause(from, run);
      ASSERT_FALSE(at.is_null());
      EXPECT_EQ(at["step"], i + 1);
      EXPECT_EQ(page.take(at), forward[i]) << "statement " << i + 1;
    }
    EXPECT_EQ(asked.load(), asked_at_end);  // the child is asked nothing again
    EXPECT_EQ(asked_at_end - asked_before, answers);
    EXPECT_EQ(call("step_back", {{"runId", "b"}}).value(), false);  // at the start
    ASSERT_TRUE(call("continue_program", {{"runId", "b"}, {"stepMs", 0}}).has_value());
    EXPECT_EQ(run.get().value()["success"], true);
  }
}

// Stopped while going back, the run ends for good.
TEST_F(WatchedRuns, AStopWhileGoingBackEndsTheRun) {
  auto run = start("debug_program", debug_args(kCounting, "w", 0));
  for (std::size_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(events_.wait_for(n).second["step"], n);
    ASSERT_TRUE(call("step_program", {{"runId", "w"}}).has_value());
  }
  ASSERT_EQ(events_.wait_for(4).second["step"], 4);
  ASSERT_EQ(call("step_back", {{"runId", "w"}}).value(), true);
  call("stop_program", {{"runId", "w"}});
  const Json result = run.get().value();
  EXPECT_EQ(result["cancelled"], true);
}

// Waits until the watched run has paused, whether or not the page has heard of it yet.
void wait_until_paused(AppState& state) {
  for (int i = 0; i < 1000; ++i) {
    {
      auto active = lock_member(state.active_run);
      const std::optional<ActiveRun>& run = **active;
      if (run && run->watch && lock_member(run->watch->data).value()->stepping) return;
    }
    std::this_thread::sleep_for(10ms);
  }
  FAIL() << "the run did not pause";
}

// A page busy elsewhere has not taken the last moment: it is sent no other while the run goes
// on, the newest state goes once it has, and neither the pause nor the end is lost.
TEST_F(WatchedRuns, APageIsSentAMomentOnlyOnceItTookTheLast) {
  page_takes_moments = false;
  const char* program = "goý s = 0\ngaýtala 40\n  goý s = s + 1\n  öňe 1\ngutardy\nýaz s\n";
  // Slow enough that, held back by nothing, a moment would go every few statements.
  auto run = start("debug_program", debug_args(program, "w", 5, Json::array({6})));
  const Json first = events_.wait_for(1).second;
  EXPECT_EQ(first.at("seq"), 1);
  EXPECT_EQ(first["paused"], false);
  wait_until_paused(state_);  // some hundred statements later, at the stopping point
  EXPECT_EQ(events_.size(), 1u);

  ASSERT_TRUE(call("trace_taken", {{"runId", "w"}, {"seq", 1}}).has_value());
  const Json pause = events_.wait_for(2).second;
  EXPECT_EQ(pause.at("seq"), 2);
  EXPECT_EQ(pause["paused"], true);
  EXPECT_EQ(pause["line"], 6);
  EXPECT_EQ(value_of(pause, "s"), "40");
  // None drawn meanwhile is lost.
  EXPECT_EQ(pause["segments"].size() + first["segments"].size(), 40u);

  // The pause is not taken either: the run ends unseen, and its answer holds the end.
  ASSERT_TRUE(call("continue_program", {{"runId", "w"}, {"stepMs", 0}}).has_value());
  const Json result = run.get().value();
  EXPECT_EQ(events_.size(), 2u);
  EXPECT_EQ(result["stdout"], "40\n");
  EXPECT_EQ(result.at("trace")["line"], 6);
  EXPECT_EQ(result.at("trace")["paused"], false);
  EXPECT_EQ(result.at("trace")["output"], "40\n");
  // A late word from the page about a run that ended changes nothing.
  EXPECT_EQ(call("trace_taken", {{"runId", "w"}, {"seq", 2}}).error(), "Işleýän programma ýok.");
}

TEST_F(WatchedRuns, CommandsForARunThatIsNotWatchedOrNotThereAreRefused) {
  EXPECT_EQ(call("step_program", {{"runId", "x"}}).error(), "Işleýän programma ýok.");
  auto plain = start("run_program", {{"source", "goý a = giriz()"}, {"runId", "p"}});
  events_.wait_for(1);
  EXPECT_EQ(call("step_program", {{"runId", "p"}}).error(), "Bu programma ädimme-ädim işlemeýär.");
  EXPECT_EQ(call("continue_program", {{"runId", "other"}, {"stepMs", 0}}).error(),
            "Bu programma eýýäm duruzyldy.");
  EXPECT_EQ(call("debug_program", debug_args("ýaz 1", "w", 0)).error(),
            "Bir programma eýýäm işleýär.");
  ASSERT_TRUE(call("stop_program", {{"runId", "p"}}).has_value());
  EXPECT_EQ(plain.get().value()["cancelled"], true);
}

}  // namespace
}  // namespace nuvra::host
