#include "host_fixture.hpp"
#include "nuvra/files/snapshots.hpp"

namespace nuvra::host {
namespace {

using History = testing::HostTest;
namespace fs = std::filesystem;

Json run_in(const std::string& tab, const std::string& source, const std::string& run_id) {
  return {{"source", source}, {"runId", run_id}, {"tab", tab}};
}

// What the history view shows of each snapshot.
std::vector<std::string> endings(const Json& list) {
  std::vector<std::string> shown;
  for (const Json& snapshot : list) {
    std::string ending = snapshot["ending"];
    if (!snapshot["code"].get<std::string>().empty())
      ending += " " + snapshot["code"].get<std::string>() + ":" + snapshot["line"].dump();
    if (!snapshot["budget"].get<std::string>().empty())
      ending += " " + snapshot["budget"].get<std::string>();
    shown.push_back(ending);
  }
  return shown;
}

TEST_F(History, EachRunOfATabKeepsItsTextAndHowItEnded) {
  ASSERT_TRUE(call("run_program", run_in("t1", "ýaz 1\n", "r1")));
  ASSERT_TRUE(call("run_program", run_in("t1", "goý a = 1\n", "r2")));
  ASSERT_TRUE(call("run_program", run_in("t1", "ýaz 1\n\n\nýaz b\n", "r3")));
  ASSERT_TRUE(call("run_program", run_in("t1", "gaýtala 1000000000000\ngutardy\n", "r4")));
  auto asking = start("run_program", run_in("t1", "goý a = giriz(\"?\")\n", "r5"));
  events_.wait_for(1);
  ASSERT_TRUE(call("stop_program", {{"runId", "r5"}}));
  ASSERT_TRUE(asking.get());
  ASSERT_TRUE(call("run_program", run_in("t2", "ýaz 2\n", "r6")));
  ASSERT_TRUE(call("run_program", {{"source", "ýaz 3\n"}, {"runId", "r7"}}));  // no tab named

  const Json list = call("list_snapshots", {{"tab", "t1"}}).value();
  EXPECT_EQ(endings(list), (std::vector<std::string>{"output", "finished", "diagnostic E200:4",
                                                     "budget E305:1 instructions", "stopped"}));
  EXPECT_EQ(call("snapshot_text", {{"tab", "t1"}, {"id", list[2]["id"]}}).value(),
            "ýaz 1\n\n\nýaz b\n");
  EXPECT_EQ(call("list_snapshots", {{"tab", "t2"}}).value().size(), 1u);
  EXPECT_EQ(call("snapshot_text", {{"tab", "t2"}, {"id", 9}}).error(), "Bu nusga tapylmady.");
  EXPECT_EQ(call("list_snapshots", {{"tab", "nobody"}}).value(), Json::array());
}

// A document's history goes with its path, through a restart and whichever tab shows it.
TEST_F(History, ADocumentsHistoryFollowsItsPathAcrossARestart) {
  const fs::path program = write("program.zh", "ýaz 1\n");
  dialogs_.answers = {program};
  const std::string id = call("open_file").value()["id"];
  ASSERT_TRUE(call("debug_program", {{"source", "ýaz 1\n"},
                                     {"runId", "d1"},
                                     {"stepMs", 0},
                                     {"stopLines", Json::array()},
                                     {"fullSpeed", true},
                                     {"tab", "first"},
                                     {"fileId", id}}));
  ASSERT_EQ(call("list_snapshots", {{"tab", "first"}, {"fileId", id}}).value().size(), 1u);

  AppState later;
  if (auto dir = lock_member(later.data_dir)) **dir = root_ / "data";
  CommandTable table{HostContext{later, events_, dialogs_, updater_, application_}, executor_};
  dialogs_.answers = {program};
  std::promise<CommandResult> opened, listed;
  table.dispatch("open_file", Json::object(), [&](CommandResult r) { opened.set_value(r); });
  const std::string reopened = opened.get_future().get().value()["id"];
  table.dispatch("list_snapshots", {{"tab", "another"}, {"fileId", reopened}},
                 [&](CommandResult r) { listed.set_value(r); });
  const Json list = listed.get_future().get().value();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["ending"], "output");
}

TEST_F(History, ADamagedStoreIsSetAsideWithANoticeAndANewOneStarts) {
  const fs::path damaged = write("data/snapshots/0123456789abcdef.json", "{\"format\":");
  ASSERT_TRUE(call("run_program", run_in("t", "ýaz 1\n", "r")));
  const auto [event, payload] = events_.wait_for(1);
  EXPECT_EQ(event, "nuvra-snapshots-set-aside");
  ASSERT_EQ(payload["paths"].size(), 1u);
  EXPECT_EQ(read(payload["paths"][0].get<std::string>()), "{\"format\":");
  EXPECT_FALSE(fs::exists(damaged));
  EXPECT_EQ(call("list_snapshots", {{"tab", "t"}}).value().size(), 1u);
}

}  // namespace
}  // namespace nuvra::host
