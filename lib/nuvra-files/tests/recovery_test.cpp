// The recovery file: written whole and private, removed when nothing is unsaved, and any file
// that cannot be used set aside, never deleted.
#include <sys/stat.h>

#include <functional>

#include "nuvra/files/recovery.hpp"
#include "nuvra/testing/system_texts.hpp"
#include "nuvra/testing/temp_folder.hpp"

namespace nuvra::files {
namespace {

namespace fs = std::filesystem;
using RecoveryFile = nuvra::testing::TempFolder;

TEST_F(RecoveryFile, KeepsTheUnsavedTabsForTheUserAlone) {
  const std::vector<UnsavedTab> tabs = {
      {"taze.zh", "ýaz \"salam\"\n", {}, {}},
      {"san.zh", "goý a = 1\n", "/home/aman/san.zh", std::string(64, 'c')},
  };
  ASSERT_TRUE(write_recovery(root_ / "data", tabs));
#ifndef _WIN32  // on Windows the user's data folder is private already
  struct stat info {};
  ASSERT_EQ(::stat((root_ / "data" / kRecoveryFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
  const Recovery loaded = load_recovery(root_ / "data");
  EXPECT_EQ(loaded.tabs, tabs);
  EXPECT_FALSE(loaded.set_aside);

  ASSERT_TRUE(write_recovery(root_ / "data", {tabs[0]}));
  EXPECT_EQ(load_recovery(root_ / "data").tabs, std::vector<UnsavedTab>{tabs[0]});
  ASSERT_TRUE(write_recovery(root_ / "data", {}));  // nothing unsaved: nothing kept
  EXPECT_FALSE(fs::exists(root_ / "data" / kRecoveryFileName));
  EXPECT_TRUE(load_recovery(root_ / "data").tabs.empty());
  EXPECT_TRUE(write_recovery(root_ / "data", {}));  // and none to remove is fine

  const std::vector<UnsavedTab> huge = {{"a.zh", std::string(9 * 1'048'576, 'a'), {}, {}},
                                        {"b.zh", std::string(8 * 1'048'576, 'b'), {}, {}}};
  ASSERT_TRUE(write_recovery(root_ / "data", tabs));
  EXPECT_EQ(write_recovery(root_ / "data", huge).error(), "Dikeldiş faýly 16 MiB çäginden uly.");
  EXPECT_EQ(load_recovery(root_ / "data").tabs, tabs);  // the last good one stays
}

TEST_F(RecoveryFile, AFileThatCannotBeUsedIsSetAsideAndKept) {
  const fs::path file = root_ / kRecoveryFileName;
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"not JSON", [&] { write(kRecoveryFileName, "{\"format\":1,\"tabs\":[{\"na"); }},
      {"a newer format", [&] { write(kRecoveryFileName, R"({"format":2,"tabs":[]})"); }},
      {"a tab without its text", [&] { write(kRecoveryFileName, R"({"format":1,"tabs":[{"name":"a.zh"}]})"); }},
      {"a path that is not text", [&] { write(kRecoveryFileName, R"({"format":1,"tabs":[{"name":"a.zh","text":"","path":7}]})"); }},
      {"over 16 MiB", [&] { write(kRecoveryFileName, R"({"format":1,"tabs":[]})" + std::string(16 * 1'048'576, ' ')); }},
      {"a folder", [&] { fs::create_directories(file / "inside"); }},
      {"a link", [&] { nuvra::testing::make_link(write("elsewhere.json", R"({"format":1,"tabs":[]})"), file); }},
  };
  for (const auto& [name, make] : cases) {
    SetUp();
    make();
    if (!fs::exists(fs::symlink_status(file))) continue;  // a link this user may not make
    const Recovery loaded = load_recovery(root_);
    EXPECT_TRUE(loaded.tabs.empty()) << name;
    ASSERT_TRUE(loaded.set_aside) << name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(*loaded.set_aside))) << name;
    EXPECT_TRUE(loaded.set_aside->filename().string().starts_with("recovery.json.damaged-")) << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << name;
    if (std::string_view(name) == "a link") {
      EXPECT_TRUE(fs::exists(root_ / "elsewhere.json"));
    }
    TearDown();
  }
}

}  // namespace
}  // namespace nuvra::files
