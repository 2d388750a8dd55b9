// Handing work in through the folder dialog, and a class folder read back as the page sees it.
#include "host_fixture.hpp"

namespace nuvra::host {
namespace {

using Class = testing::HostTest;
namespace fs = std::filesystem;

const Json kTaskWork = {{"child", "Aýna"},
                        {"name", "sana.zh"},
                        {"content", "ýaz 1\n"},
                        {"lesson", {{"id", "ilkinji"}, {"title", "Ilkinji sapak"}}},
                        {"task", {{"id", "sana"}, {"title", "Bäşe çenli sana"}, {"number", 1}}},
                        {"checks", {true, false}}};

TEST_F(Class, HandInThroughTheDialogThenOpenTheClass) {
  const fs::path stick = root_ / "stick";
  fs::create_directory(stick);
  // The tab's history goes with its work.
  ASSERT_TRUE(call("run_program", {{"source", "ýaz 1\n$"}, {"runId", "r1"}, {"tab", "t1"}}));
  ASSERT_TRUE(call("run_program", {{"source", "ýaz 1\n"}, {"runId", "r2"}, {"tab", "t1"}}));
  dialogs_.answers = {stick, stick, std::nullopt};
  Json task_work = kTaskWork;
  task_work["tab"] = "t1";
  EXPECT_EQ(call("hand_in", task_work).value()["file"], "Aýna.nuvra-work");
  Json bare = {{"child", "Aýna"}, {"name", "surat.zh"}, {"content", "öňe 10\n"}};
  EXPECT_EQ(call("hand_in", bare).value()["file"], "Aýna (2).nuvra-work");
  EXPECT_EQ(call("hand_in", bare).value(), Json(nullptr));  // cancelled
  bare["child"] = "  ";
  EXPECT_EQ(call("hand_in", bare).error(), "Ilki adyňy ýaz.");
  write("stick/torn.nuvra-work", "{\"kind\": \"nuvra-work\", ");

  dialogs_.answers = {stick};
  const Json table = call("open_class").value();
  EXPECT_EQ(table["folder"], stick.string());
  ASSERT_EQ(table["columns"].size(), 2u);
  EXPECT_EQ(table["columns"][0]["title"], "Bäşe çenli sana");
  ASSERT_EQ(table["rows"].size(), 1u);
  EXPECT_EQ(table["rows"][0]["child"], "Aýna");
  EXPECT_EQ(table["rows"][0]["cells"][0]["state"], "tried");
  EXPECT_EQ(table["rows"][0]["cells"][0]["passed"], 1);
  EXPECT_EQ(table["rows"][0]["cells"][1]["state"], "handedIn");
  const Json torn = {
      {{"file", "torn.nuvra-work"}, {"reason", "torn"}, {"detail", "not whole JSON (at byte 24)"}}};
  EXPECT_EQ(table["unreadable"], torn);
  EXPECT_EQ(call("open_class").value(), Json(nullptr));  // cancelled
  EXPECT_EQ(call("open_class", {{"folder", stick.string()}}).value()["rows"], table["rows"]);

  const Json work =
      call("class_work", {{"folder", stick.string()}, {"file", "Aýna.nuvra-work"}}).value();
  EXPECT_EQ(work["program"]["text"], "ýaz 1\n");
  EXPECT_EQ(work["task"]["id"], "sana");
  EXPECT_EQ(work["checks"][1]["passed"], false);
  ASSERT_EQ(work["snapshots"].size(), 2u);
  EXPECT_EQ(work["snapshots"][0]["text"], "ýaz 1\n$");
  EXPECT_EQ(work["snapshots"][0]["ending"], "diagnostic");
  EXPECT_EQ(work["snapshots"][1]["ending"], "output");
  for (const char* file : {"../stick/Aýna.nuvra-work", "notes.txt", "torn.nuvra-work"})
    EXPECT_FALSE(call("class_work", {{"folder", stick.string()}, {"file", file}})) << file;
}

TEST_F(Class, TheTableSavesAsCsv) {
  dialogs_.answers = {root_};
  ASSERT_TRUE(call("hand_in", kTaskWork));
  dialogs_.answers = {root_ / "synp.csv", root_ / "synp.txt", std::nullopt};
  const Json args = {{"folder", root_.string()}, {"language", "en"}};
  EXPECT_EQ(call("save_class_csv", args).value(), Json(true));
  EXPECT_EQ(read(root_ / "synp.csv"),
            "\xEF\xBB\xBF"
            "Child,Bäşe çenli sana\r\nAýna,tried 1/2\r\n");
  EXPECT_EQ(dialogs_.suggested_names.back(), "synp.csv");
  EXPECT_EQ(call("save_class_csv", args).error(), ".csv giňeltmesi gerek.");
  EXPECT_EQ(call("save_class_csv", args).value(), Json(false));
  EXPECT_FALSE(fs::exists(root_ / "synp.txt"));
}

}  // namespace
}  // namespace nuvra::host
