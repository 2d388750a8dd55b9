// The page's tab strip, kept by the program for the next page of the same process.
#include <set>

#include "host_fixture.hpp"

namespace nuvra::host {
namespace {

using Session = testing::HostTest;

// The page's strip outlives the page's process: the next page of the same process gets it back,
// and the documents it names still save.
TEST_F(Session, TheTabStripIsKeptForTheNextPage) {
  EXPECT_EQ(call("restore_session").value(), Json(nullptr));  // the process's first page
  const std::filesystem::path program = write("a.zh", "ýaz 1\n");
  dialogs_.answers = {program};
  const Json document = call("open_file").value();
  const Json strip = {{"tabs",
                       {{{"key", "k1"},
                         {"name", "a.zh"},
                         {"content", "ýaz 2\n"},
                         {"saved", "ýaz 1\n"},
                         {"fileId", document["id"]},
                         {"path", document["path"]},
                         {"stopLines", {1, 3}}},
                        {{"key", "k2"},
                         {"name", "taze.zh"},
                         {"content", "ýaz 3"},
                         {"saved", ""},
                         {"stopLines", Json::array()}},
                        {{"key", "k3"},
                         {"name", "Aýna · sana.zh"},
                         {"content", "ýaz 4"},
                         {"saved", "ýaz 4"},
                         {"stopLines", Json::array()},
                         {"readOnly", true}}}},
                      {"active", "k2"}};
  const auto files_kept = [&] {
    std::set<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
      found.insert(entry.path());
    return found;
  };
  const auto before = files_kept();
  ASSERT_EQ(call("keep_session", strip).value(), Json(nullptr));
  const Json expected = Json::parse(R"({"tabs":[
      {"key":"k1","name":"a.zh","content":"ýaz 2\n","saved":"ýaz 1\n","file_id":"file-1","path":")" +
                                    program.string() + R"(","stop_lines":[1,3]},
      {"key":"k2","name":"taze.zh","content":"ýaz 3","saved":"","file_id":null,"path":null,"stop_lines":[]},
      {"key":"k3","name":"Aýna · sana.zh","content":"ýaz 4","saved":"ýaz 4","file_id":null,"path":null,"stop_lines":[],"read_only":true}],
      "active":"k2"})");
  EXPECT_EQ(call("restore_session").value(), expected);
  EXPECT_EQ(call("restore_session").value(), expected);  // every later page gets it too
  EXPECT_EQ(files_kept(), before);                       // nothing on disk

  // The kept id still names the file.
  EXPECT_EQ(call("save_file", {{"id", "file-1"}, {"content", "ýaz 2\n"}}).value(), Json(nullptr));
  EXPECT_EQ(read(program), "ýaz 2\n");
  // A document closed since comes back as a new program, never saved over the file.
  EXPECT_EQ(call("close_file", {{"id", "file-1"}}).value(), Json(nullptr));
  const Json first = call("restore_session").value()["tabs"][0];
  EXPECT_EQ(first["content"], "ýaz 2\n");
  EXPECT_EQ(first["saved"], "");
  EXPECT_EQ(first["file_id"], nullptr);
  EXPECT_EQ(first["path"], nullptr);
}

TEST_F(Session, AStripThatCannotBeKeptWholeLeavesNoneKept) {
  const Json tab = {{"key", "k"},
                    {"name", "a.zh"},
                    {"content", "ýaz 1"},
                    {"saved", ""},
                    {"stopLines", Json::array()}};
  Json missing = tab;
  missing.erase("saved");
  Json negative = tab;
  negative["stopLines"] = {2, -1};
  Json huge = tab;
  huge["content"] = std::string(33 * 1'048'576, 'a');
  huge["saved"] = huge["content"];
  const std::vector<std::pair<Json, std::string>> cases = {
      {missing,
       "invalid args `saved` for command `keep_session`: command keep_session missing required key "
       "saved"},
      {negative,
       "invalid args `stopLines` for command `keep_session`: invalid value: -1, expected an "
       "unsigned integer"},
      {huge, "Açyk tablar 64 MiB çäginden uly."},
  };
  for (const auto& [bad, text] : cases) {
    ASSERT_EQ(call("keep_session", {{"tabs", {tab}}, {"active", nullptr}}).value(), Json(nullptr));
    EXPECT_EQ(call("keep_session", {{"tabs", {tab, bad}}, {"active", "k"}}).error(), text);
    // The older strip is not kept either.
    EXPECT_EQ(call("restore_session").value(), Json(nullptr)) << text;
  }
  EXPECT_EQ(call("keep_session", {{"active", nullptr}}).error(),
            "invalid args `tabs` for command `keep_session`: command keep_session missing required "
            "key tabs");
}

}  // namespace
}  // namespace nuvra::host
