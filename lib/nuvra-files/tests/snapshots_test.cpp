// The snapshot store in a real data folder: what it keeps, what it lets go, and what a crash or a
// damaged file leaves.
#include "nuvra/files/snapshots.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include "nuvra/testing/temp_folder.hpp"

namespace nuvra::files {
namespace {

namespace fs = std::filesystem;
using Snapshots = nuvra::testing::TempFolder;

const SnapshotOutcome kRan{Ending::output, {}, 0, {}, {}};
const SnapshotOutcome kBroken{Ending::diagnostic, "E210", 4, {}, {}};
const SnapshotOutcome kPassed{Ending::output, {}, 0, {}, true};

std::vector<std::uint64_t> ids(const SnapshotStore& store, const std::string& owner) {
  std::vector<std::uint64_t> ids;
  for (const Snapshot& snapshot : store.list(owner)) ids.push_back(snapshot.id);
  return ids;
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

TEST_F(Snapshots, KeepsEachTextOnceAndEverythingAcrossARestart) {
  const std::string owner = owner_of_path(root_ / "program.zh");
  {
    SnapshotStore store = SnapshotStore::open(root_);
    ASSERT_TRUE(store.add(owner, "çap(1)\n", kRan, 1000));
    ASSERT_TRUE(store.add(owner, "çap(1\n", kBroken, 2000));
    ASSERT_TRUE(store.add(owner, "çap(1)\n", kRan, 3000));
    ASSERT_TRUE(store.add(owner_of_tab("tab-2"), "çap(1)\n", kRan, 4000));
  }
  const SnapshotStore store = SnapshotStore::open(root_);
  EXPECT_TRUE(store.set_aside().empty());
  const std::vector<Snapshot> list = store.list(owner);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].outcome, kBroken);
  EXPECT_EQ(list[1].at_ms, 2000);
  EXPECT_EQ(store.text(owner, list[2].id), "çap(1)\n");
  EXPECT_EQ(store.text(owner, list[1].id), "çap(1\n");
  EXPECT_EQ(ids(store, owner_of_tab("tab-2")), std::vector<std::uint64_t>{1});

  // One file per owner; within it, the text the first and third runs share is there once.
  ASSERT_EQ(files_in(root_ / kSnapshotFolder).size(), 2u);
  for (const fs::path& file : files_in(root_ / kSnapshotFolder)) {
    const std::string bytes = read(file);
    if (bytes.find("program.zh") == std::string::npos) continue;
    EXPECT_EQ(bytes.find("çap(1)\\n"), bytes.rfind("çap(1)\\n")) << bytes;
  }
}

TEST_F(Snapshots, LetsTheOldestGoButNotOneThatPassedWhileNewerOnesCanGo) {
  struct Case {
    const char* name;
    std::vector<SnapshotOutcome> added;  // at 1, 2, 3, ... ms
    std::vector<std::uint64_t> kept;
  };
  const std::vector<Case> cases = {
      {"the oldest go", {kRan, kRan, kBroken, kRan, kRan, kRan}, {3, 4, 5, 6}},
      {"a pass stays", {kPassed, kRan, kBroken, kRan, kRan, kRan}, {1, 4, 5, 6}},
      {"passes go oldest first when only they are left",
       {kPassed, kPassed, kPassed, kPassed, kPassed, kRan},
       {3, 4, 5, 6}},
      {"the newest stays even among passes",
       {kPassed, kPassed, kPassed, kPassed, kRan},
       {2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / kSnapshotFolder);
    SnapshotStore store = SnapshotStore::open(root_, {.per_owner = 4});
    std::int64_t at = 0;
    for (const SnapshotOutcome& outcome : c.added) {
      ++at;
      ASSERT_TRUE(store.add("tab:a", "text " + std::to_string(at), outcome, at));
    }
    EXPECT_EQ(ids(store, "tab:a"), c.kept);
    EXPECT_EQ(ids(SnapshotStore::open(root_, {.per_owner = 4}), "tab:a"), c.kept);
  }
}

TEST_F(Snapshots, StaysWithinTheTotalTakingTheOldestOfAnyOwnerFirst) {
  const std::uint64_t limit = 40'000;
  SnapshotStore store = SnapshotStore::open(root_, {.per_owner = 200, .total_bytes = limit});
  const std::string big(5'000, 'x');
  ASSERT_TRUE(store.add("tab:a", big + "passed", kPassed, 1));
  for (std::int64_t at = 2; at <= 20; ++at) {
    const std::string owner = at % 2 ? "tab:a" : "tab:b";
    ASSERT_TRUE(store.add(owner, big + std::to_string(at), kRan, at));
    std::uint64_t on_disk = 0;
    for (const fs::path& file : files_in(root_ / kSnapshotFolder)) on_disk += fs::file_size(file);
    EXPECT_LE(on_disk, limit);
    EXPECT_EQ(on_disk, store.total_bytes());
  }
  // The pass and the newest of both owners are there; the oldest of both went.
  const std::vector<Snapshot> a = store.list("tab:a");
  const std::vector<Snapshot> b = store.list("tab:b");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_TRUE(a.front().passed());
  EXPECT_EQ(a.back().at_ms, 19);
  EXPECT_EQ(b.back().at_ms, 20);
  EXPECT_GT(b.front().at_ms, 10);
}

TEST_F(Snapshots, DamagedFilesAreSetAsideAndTheRestIsKept) {
  SnapshotStore first = SnapshotStore::open(root_);
  ASSERT_TRUE(first.add("tab:good", "çap(1)\n", kRan, 1));
  const fs::path folder = root_ / kSnapshotFolder;
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"not JSON", "{\"format\":1,"},
      {"a newer format", R"({"format":2,"owner":"tab:x","next":1,"texts":[],"snapshots":[]})"},
      {"a text that is not there",
       R"({"format":1,"owner":"tab:x","next":2,"texts":[],"snapshots":[{"id":1,"at":1,"text":0,)"
       R"("ending":"output","code":"","line":0,"budget":"","checks":null}]})"},
      {"an ending of no kind",
       R"({"format":1,"owner":"tab:x","next":2,"texts":["a"],"snapshots":[{"id":1,"at":1,)"
       R"("text":0,"ending":"exploded","code":"","line":0,"budget":"","checks":null}]})"},
      {"a second file of one owner",
       R"({"format":1,"owner":"tab:good","next":1,"texts":[],"snapshots":[]})"},
  };
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    const std::string fresh = std::string("tab:") + name;
    write(folder / "zzzz.json", bytes);
    SnapshotStore store = SnapshotStore::open(root_);
    ASSERT_EQ(store.set_aside().size(), 1u);
    EXPECT_EQ(read(store.set_aside()[0]), bytes);
    EXPECT_FALSE(fs::exists(folder / "zzzz.json"));
    EXPECT_EQ(ids(store, "tab:good"), std::vector<std::uint64_t>{1});
    // A new history starts where the damaged one was.
    ASSERT_TRUE(store.add(fresh, "a", kRan, 2));
    EXPECT_EQ(ids(SnapshotStore::open(root_), fresh), std::vector<std::uint64_t>{1});
    fs::remove_all(store.set_aside()[0]);
  }
}

#ifndef _WIN32
TEST_F(Snapshots, OnlyTheUserMayReadThem) {
  SnapshotStore store = SnapshotStore::open(root_);
  ASSERT_TRUE(store.add("tab:a", "çap(1)\n", kRan, 1));
  const auto mode = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
  };
  EXPECT_EQ(mode(root_ / kSnapshotFolder), 0700u);
  for (const fs::path& file : files_in(root_ / kSnapshotFolder)) EXPECT_EQ(mode(file), 0600u);
}

// A process killed while it writes leaves every file whole: the store opens with nothing set
// aside and each snapshot's text is one that was written.
TEST_F(Snapshots, AWriterKilledAtAnyMomentLeavesAWholeStore) {
  const std::string texts[2] = {std::string(400'000, 'a'), std::string(500'000, 'b')};
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SnapshotStore store = SnapshotStore::open(root_, {.per_owner = 5});
      for (std::int64_t at = 0;; ++at)
        (void)store.add("tab:a", texts[at % 2] + std::to_string(at % 7), kRan, at);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + round * 7));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    const SnapshotStore store = SnapshotStore::open(root_, {.per_owner = 5});
    ASSERT_TRUE(store.set_aside().empty()) << "round " << round;
    for (const Snapshot& snapshot : store.list("tab:a")) {
      const auto text = store.text("tab:a", snapshot.id);
      ASSERT_TRUE(text);
      EXPECT_EQ(*text, texts[snapshot.at_ms % 2] + std::to_string(snapshot.at_ms % 7));
    }
  }
  // What the killed writes left is cleared at the next open.
  EXPECT_EQ(files_in(root_ / kSnapshotFolder).size(), 1u);
}
#endif

}  // namespace
}  // namespace nuvra::files
