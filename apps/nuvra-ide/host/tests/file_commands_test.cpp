#include <sys/stat.h>

#include "app/startup.hpp"
#include "host_fixture.hpp"

namespace nuvra::host {
namespace {

using Files = testing::HostTest;
namespace fs = std::filesystem;

TEST_F(Files, OpenSaveAndClose) {
  const fs::path a = write("a.zh", "ýaz 1\n");
  dialogs_.answers = {a, std::nullopt};
  const Json opened = call("open_file").value();
  EXPECT_EQ(opened.dump(),
            R"({"id":"file-1","path":")" + a.string() + R"(","name":"a.zh","content":"ýaz 1\n"})");
  EXPECT_EQ(dialogs_.filters[0].name, "Nuvra");
  EXPECT_EQ(dialogs_.filters[0].extension, "zh");
  EXPECT_EQ(call("open_file").value(), Json(nullptr));  // cancelled
  EXPECT_EQ(call("recent_files").value(), Json({a.string()}));

  EXPECT_EQ(call("save_file", {{"id", "file-1"}, {"content", "ýaz 2\n"}}).value(), Json(nullptr));
  EXPECT_EQ(read(a), "ýaz 2\n");
  EXPECT_EQ(call("close_file", {{"id", "file-1"}}).value(), Json(nullptr));
  EXPECT_EQ(call("close_file", {{"id", "file-9"}}).value(), Json(nullptr));
  EXPECT_EQ(call("save_file", {{"id", "file-1"}, {"content", "x"}}).error(), "Faýla rugsat ýok.");
}

TEST_F(Files, SaveAs) {
  // A name typed without an extension gets .zh; currentId may be missing.
  dialogs_.answers = {root_ / "test"};
  const Json saved = call("save_as", {{"name", "täze.zh"}, {"content", "ýaz 1"}}).value();
  EXPECT_EQ(saved["name"], "test.zh");
  EXPECT_EQ(read(root_ / "test.zh"), "ýaz 1");
  EXPECT_EQ(dialogs_.suggested_names.back(), "täze.zh");

  dialogs_.answers = {root_ / "test.txt"};
  EXPECT_EQ(call("save_as", {{"name", "x"}, {"content", "x"}, {"currentId", nullptr}}).error(),
            "Faýlyň ady .zh bilen gutarmaly.");
  EXPECT_FALSE(fs::exists(root_ / "test.txt"));

  // Onto another tab's file, then onto its own.
  dialogs_.answers = {root_ / "second.zh"};
  EXPECT_EQ(
      call("save_as", {{"name", "b"}, {"content", "b"}, {"currentId", nullptr}}).value()["id"],
      "file-2");
  dialogs_.answers = {root_ / "second.zh"};
  EXPECT_EQ(call("save_as", {{"name", "b"}, {"content", "c"}, {"currentId", "file-1"}}).error(),
            "Bu faýl başga tabda açyk. Ilki ony ýapyň ýa-da başga at saýlaň.");
  dialogs_.answers = {root_ / "test.zh"};
  EXPECT_EQ(
      call("save_as", {{"name", "t"}, {"content", "ýaz 3"}, {"currentId", "file-1"}}).value()["id"],
      "file-1");
  EXPECT_EQ(read(root_ / "test.zh"), "ýaz 3");
  dialogs_.answers = {};
  EXPECT_EQ(call("save_as", {{"name", "t"}, {"content", "x"}, {"currentId", "file-1"}}).value(),
            Json(nullptr));
  EXPECT_EQ(call("recent_files").value()[0], (root_ / "test.zh").string());
}

// The save dialog asked about the name typed; the file written carries ".zh" as well. When that
// file exists, the dialog is shown again with the full name instead of replacing it unasked.
TEST_F(Files, SaveAsNeverReplacesAFileNobodyWasAskedAbout) {
  const fs::path existing = write("test.zh", "ýaz \"meniňki\"");
  dialogs_.answers = {root_ / "test", std::nullopt};
  EXPECT_EQ(call("save_as", {{"name", "täze.zh"}, {"content", "other"}}).value(), Json(nullptr));
  EXPECT_EQ(read(existing), "ýaz \"meniňki\"");
  ASSERT_EQ(dialogs_.suggested_names.size(), 2u);
  EXPECT_EQ(dialogs_.suggested_names[1], "test.zh");
  EXPECT_EQ(dialogs_.starts[1], root_);

  // Agreed in the second dialog (which asks about test.zh itself): replaced.
  dialogs_.answers = {root_ / "test", existing};
  EXPECT_EQ(call("save_as", {{"name", "täze.zh"}, {"content", "other"}}).value()["name"],
            "test.zh");
  EXPECT_EQ(read(existing), "other");
}

// Opening never waits on the outside world, so a FIFO named like a program blocks no command.
TEST_F(Files, AFifoIsRefusedEverywhere) {
  const fs::path fifo = root_ / "work" / "pipe.zh";
  fs::create_directories(fifo.parent_path());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dialogs_.answers = {fifo};
  EXPECT_EQ(call("open_file").error(), "Not a regular file");
  dialogs_.answers = {fifo};
  EXPECT_EQ(call("save_as", {{"name", "x"}, {"content", "x"}}).error(), "Not a regular file");
  dialogs_.answers = {root_ / "work"};
  EXPECT_EQ(call("open_folder").value()["files"], Json::array());
  EXPECT_EQ(call("open_workspace_file", {{"relative", "pipe.zh"}}).error(), "Not a regular file");
  set_up(state_, root_ / "data", {fifo.string()});
  EXPECT_EQ(call("startup_documents").value(), Json::array());
  EXPECT_EQ(call("close_file", {{"id", "file-1"}}).value(), Json(nullptr));
}

TEST_F(Files, RecentList) {
  for (int i = 1; i <= 13; ++i) {
    dialogs_.answers = {write("f" + std::to_string(i) + ".zh", "")};
    ASSERT_TRUE(call("open_file").has_value());
  }
  const Json recent = call("recent_files").value();
  ASSERT_EQ(recent.size(), 12u);
  EXPECT_EQ(recent[0], (root_ / "f13.zh").string());
  EXPECT_EQ(read(root_ / "data" / "recent.json"), recent.dump());

  const Json reopened = call("open_recent", {{"index", 2}}).value();
  EXPECT_EQ(reopened["name"], "f11.zh");
  EXPECT_EQ(call("recent_files").value()[0], (root_ / "f11.zh").string());
  EXPECT_EQ(call("open_recent", {{"index", 12}}).error(), "Faýl tapylmady.");
  fs::remove(root_ / "f13.zh");
  EXPECT_EQ(call("open_recent", {{"index", 1}}).error(), "No such file or directory");
  EXPECT_EQ(call("recent_files").value().size(), 12u);  // the entry stays
}

TEST_F(Files, StartupDocuments) {
  write("data/recent.json", R"(["/old/one.zh", 7])");  // malformed: starts empty
  const fs::path a = write("a.zh", "ýaz 1"), c = write("c.zh", "ýaz 3");
  write("b.txt", "");
  set_up(state_, root_ / "data",
         {a.string(), (root_ / "b.txt").string(), (root_ / "missing.zh").string(),
          "--nuvra-updated", c.string()});
  const Json documents = call("startup_documents").value();
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0]["name"], "a.zh");
  EXPECT_EQ(documents[1]["name"], "c.zh");
  EXPECT_EQ(call("startup_documents").value(), documents);  // the same, every time
  EXPECT_EQ(call("recent_files").value(), Json({c.string(), a.string()}));
  // Start-up documents are ordinary documents.
  EXPECT_TRUE(call("save_file", {{"id", documents[0]["id"]}, {"content", "ýaz 9"}}).has_value());
}

TEST_F(Files, WorkspaceFolder) {
  EXPECT_EQ(call("refresh_folder").error(), "Ilki bukjany açyň.");
  EXPECT_EQ(call("open_workspace_file", {{"relative", "a.zh"}}).error(), "Ilki bukjany açyň.");
  write("work/a.zh", "ýaz 1");
  write("work/sub/b.zh", "ýaz 2");
  write("work/notes.txt", "");
  write("secret.zh", "");
  dialogs_.answers = {root_ / "work"};
  const Json workspace = call("open_folder", {{"initial", root_.string()}}).value();
  EXPECT_EQ(dialogs_.starts.back(), root_);
  EXPECT_EQ(
      workspace.dump(),
      R"({"name":"work","path":")" + (root_ / "work").string() +
          R"(","files":[{"name":"a.zh","relative":"a.zh"},{"name":"b.zh","relative":"sub/b.zh"}]})");
  EXPECT_EQ(call("open_workspace_file", {{"relative", "sub/b.zh"}}).value()["content"], "ýaz 2");
  for (const std::string& relative :
       std::vector<std::string>{"../secret.zh", (root_ / "secret.zh").string(), "notes.txt"}) {
    EXPECT_EQ(call("open_workspace_file", {{"relative", relative}}).error(),
              "Faýl saýlanan bukjanyň içinde bolmaly.")
        << relative;
  }
  // A cancelled dialog keeps the folder; a missing start folder is not passed on.
  dialogs_.answers = {std::nullopt};
  EXPECT_EQ(call("open_folder", {{"initial", (root_ / "gone").string()}}).value(), Json(nullptr));
  EXPECT_EQ(dialogs_.starts.back(), std::nullopt);
  write("work/c.zh", "");
  EXPECT_EQ(call("refresh_folder").value().size(), 3u);
  fs::remove_all(root_ / "work");
  EXPECT_EQ(call("refresh_folder").error(), "No such file or directory");
}

TEST_F(Files, ExportPictures) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"></svg>)";
  dialogs_.answers = {root_ / "nuvra-cyzgy.svg"};
  EXPECT_EQ(call("export_svg", {{"svg", svg}}).value(), Json(true));
  EXPECT_EQ(read(root_ / "nuvra-cyzgy.svg"), svg);
  EXPECT_EQ(dialogs_.suggested_names.back(), "nuvra-cyzgy.svg");
  EXPECT_EQ(dialogs_.filters.back().name, "SVG");
  dialogs_.answers = {root_ / "drawing"};
  EXPECT_EQ(call("export_svg", {{"svg", svg}}).error(), ".svg giňeltmesi gerek.");
  EXPECT_FALSE(fs::exists(root_ / "drawing"));
  dialogs_.answers = {root_ / "BIG.SVG"};
  EXPECT_EQ(call("export_svg", {{"svg", svg}}).value(), Json(true));
  dialogs_.answers = {root_ / "missing" / "x.svg"};
  EXPECT_EQ(call("export_svg", {{"svg", svg}}).error(), "No such file or directory");
  dialogs_.answers = {};
  EXPECT_EQ(call("export_svg", {{"svg", svg}}).value(), Json(false));

  // A PNG arrives in Base64 and is written as its bytes.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR", 8);
  dialogs_.answers = {root_ / "cyzgy.png"};
  EXPECT_EQ(call("export_png", {{"png", "iVBORw0KGgoAAAANSUhEUg=="}}).value(), Json(true));
  EXPECT_EQ(read(root_ / "cyzgy.png"), png);
  EXPECT_EQ(dialogs_.suggested_names.back(), "nuvra-cyzgy.png");
  EXPECT_EQ(dialogs_.filters.back().name, "PNG");
  EXPECT_EQ(dialogs_.filters.back().extension, "png");
  dialogs_.answers = {root_ / "cyzgy.svg"};
  EXPECT_EQ(call("export_png", {{"png", "iVBORw0KGgo="}}).error(), ".png giňeltmesi gerek.");
  EXPECT_EQ(call("export_png", {{"png", "not base64"}}).error(), "Invalid Base64 encoding");
}

}  // namespace
}  // namespace nuvra::host
