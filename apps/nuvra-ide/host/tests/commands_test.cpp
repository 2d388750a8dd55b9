#include "host_fixture.hpp"

namespace nuvra::host {
namespace {

using Commands = testing::HostTest;

TEST_F(Commands, ArgumentsAreCheckedBeforeTheBody) {
  const std::vector<std::tuple<std::string, Json, std::string>> cases = {
      {"open_recent", Json::object(),
       "invalid args `index` for command `open_recent`: command open_recent missing required key "
       "index"},
      {"open_recent",
       {{"index", -1}},
       "invalid args `index` for command `open_recent`: invalid value: integer `-1`, expected an "
       "unsigned integer"},
      {"open_recent",
       {{"index", 1.5}},
       "invalid args `index` for command `open_recent`: invalid type: floating point `1.5`, "
       "expected an unsigned integer"},
      {"open_recent",
       {{"index", "0"}},
       "invalid args `index` for command `open_recent`: invalid type: expected an unsigned "
       "integer, got string"},
      {"submit_input",
       {{"runId", "r"}, {"requestId", Json::parse("18446744073709551616")}, {"value", ""}},
       "invalid args `requestId` for command `submit_input`: invalid value: 1.8446744073709552e+19 "
       "is too large "
       "for an unsigned 64-bit integer"},
      {"save_file",
       {{"id", 5}, {"content", ""}},
       "invalid args `id` for command `save_file`: invalid type: expected a string, got number"},
      {"run_program",
       {{"source", "ýaz 1"}},
       "invalid args `runId` for command `run_program`: command run_program missing required key "
       "runId"},
  };
  for (const auto& [name, args, text] : cases) {
    const CommandResult r = call(name, args);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), text);
  }
  EXPECT_TRUE(dialogs_.filters.empty());  // no body ran
}

TEST_F(Commands, UnknownNamesAreRejected) {
  EXPECT_EQ(call("Run_Program", {{"source", ""}, {"runId", "r"}}).error(),
            "command Run_Program not found");
  EXPECT_EQ(call("delete_everything").error(), "command delete_everything not found");
}

TEST_F(Commands, PoisonedMembersGiveTheInternalStateError) {
  poison_for_test(state_.recent);
  EXPECT_EQ(call("recent_files").error(), "Içki ýagdaý ýalňyşlygy.");
  poison_for_test(state_.active_run);
  EXPECT_EQ(call("stop_program", {{"runId", "r"}}).error(), "Içki ýagdaý ýalňyşlygy.");
  // Other members keep working.
  EXPECT_EQ(call("startup_documents").value(), Json::array());
}

TEST_F(Commands, AnAbnormalEndPoisonsTheMemberItHeld) {
  {
    try {
      auto locked = lock_member(state_.documents);
      throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_EQ(call("close_file", {{"id", "file-1"}}).error(), "Içki ýagdaý ýalňyşlygy.");
}

TEST_F(Commands, CheckProgram) {
  EXPECT_EQ(call("check_program", {{"source", "ýaz 1\n"}}).value(), Json::array());
  const Json found =
      call("check_program", {{"source", "ýaz 1\nýaz 2\nýaz $\ngoý a = giriz()"}}).value();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["code"], "E006");
  EXPECT_EQ(found[0]["line"], 3);
  EXPECT_EQ(found[0]["column"], 5);
  EXPECT_EQ(call("check_program", {{"source", "goý a = giriz()"}}).value(), Json::array());
  EXPECT_EQ(events_.size(), 0u);  // nothing runs, nothing asks
}

}  // namespace
}  // namespace nuvra::host
