// Hand-in files in real folders: written whole under a free name, read back, and a class folder
// of good and hostile files read into its table.
#include "nuvra/files/hand_in.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "nuvra/files/utf8_paths.hpp"
#include "nuvra/testing/temp_folder.hpp"

namespace nuvra::files {
namespace {

namespace fs = std::filesystem;
using HandIns = nuvra::testing::TempFolder;

constexpr std::int64_t kMorning = 1'767'340'800'000;  // 2026-01-02, 08:00 UTC

HandIn task_work(std::string child, std::string task, std::vector<bool> checks,
                 std::int64_t minute = 0) {
  const std::int64_t at = kMorning + minute * 60'000;
  HandIn work;
  work.child = std::move(child);
  work.handed_in = at;
  work.lesson = HandInPart{"sapak-1", "Ilkinji sapak"};
  work.task_number = task == "sana" ? 1 : 2;
  work.task = HandInPart{task, task == "sana" ? "Bäşe çenli sana" : "Öý çyz"};
  work.program_name = task + ".zh";
  work.program = "ýaz \"salam\"\n";
  work.checks = std::move(checks);
  work.snapshots = {{at - 5000, "ýaz \"sal\n", {Ending::diagnostic, "E210", 1, "", std::nullopt}},
                    {at - 1000, work.program, {Ending::output, "", 0, "", true}}};
  return work;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(utf8_of(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(HandIns, WritesWholeAndReadsBackWhatWasWritten) {
  const HandIn work = task_work("Aýna Myradowa", "sana", {true, false, true});
  const auto written = write_hand_in(root_, work);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, root_ / path_of_utf8("Aýna Myradowa.nuvra-work"));
  EXPECT_EQ(names_in(root_), std::vector<std::string>{"Aýna Myradowa.nuvra-work"});  // no temporary
  const auto read = read_hand_in(*written);
  ASSERT_TRUE(read) << read.error().detail;
  EXPECT_EQ(*read, work);

  HandIn bare;  // a tab without a task, with no history
  bare.child = "Merdan";
  bare.program_name = "täze.zh";
  const auto again = read_hand_in(*write_hand_in(root_, bare));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, bare);
}

TEST_F(HandIns, NeverReplacesAFileThatIsThere) {
  // Another child of the same name handed in first; something else of that name is there too.
  write(path_of_utf8("Aýna.nuvra-work"), "theirs");
  fs::create_directory(root_ / path_of_utf8("Aýna (2).nuvra-work"));
  const auto first = write_hand_in(root_, task_work("Aýna", "sana", {true}));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->filename(), path_of_utf8("Aýna (3).nuvra-work"));
  EXPECT_EQ(read(root_ / path_of_utf8("Aýna.nuvra-work")), "theirs");

  // Many at once, as on a stick passed round a full room: each takes its own name.
  std::vector<std::thread> writers;
  std::vector<std::expected<fs::path, Error>> paths(16);
  for (std::size_t i = 0; i < paths.size(); ++i)
    writers.emplace_back([&, i] { paths[i] = write_hand_in(root_, task_work("Aýna", "öý", {})); });
  for (std::thread& t : writers) t.join();
  std::set<fs::path> distinct;
  for (const auto& path : paths) {
    ASSERT_TRUE(path) << path.error();
    EXPECT_TRUE(read_hand_in(*path));
    distinct.insert(*path);
  }
  EXPECT_EQ(distinct.size(), paths.size());
  EXPECT_EQ(names_in(root_).size(), 2 + 1 + paths.size());
}

TEST_F(HandIns, ChildNamesBecomeSafeFileNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Aýna", "Aýna"},
      {"../../etc/passwd", "etc passwd"},
      {"a\\b:c*d?e\"f<g>h|i", "a b c d e f g h i"},
      {"  .Merdan.  ", "Merdan"},
      {"CON", "CON_"},
      {"lpt1.txt", "lpt1_.txt"},
      {"a\nb\x7F\u202Ec", "a b c"},
      {"", "okuwçy"},
      {"...", "okuwçy"},
      {"\xFF\xFE", "okuwçy"},
      {std::string(40, 'a') + std::string(40, 'b'), std::string(40, 'a') + std::string(24, 'b')},
      {"ýüöňçşž ÝÜÖŇÇŞŽ", "ýüöňçşž ÝÜÖŇÇŞŽ"},
  };
  for (const auto& [child, stem] : cases) EXPECT_EQ(safe_file_stem(child), stem) << child;
}

// A well-formed file with one of its parts replaced by `part` at `key`.
std::string with(const std::string& key, const std::string& part) {
  auto file = nlohmann::json::parse(hand_in_text(task_work("Aýna", "sana", {true})));
  file[key] = nlohmann::json::parse(part);
  return file.dump();
}

TEST_F(HandIns, AClassFolderListsEachHostileFileWithItsReason) {
  ASSERT_TRUE(write_hand_in(root_, task_work("Aýna", "sana", {true, true})));
  ASSERT_TRUE(write_hand_in(root_, task_work("Merdan", "öý", {false, true})));

  const std::string whole = hand_in_text(task_work("Jeren", "sana", {true}));
  struct Case {
    std::string file, bytes;
    Unreadable reason;
  };
  const std::vector<Case> cases = {
      {"cut", whole.substr(0, whole.size() / 2), Unreadable::torn},
      {"empty", "", Unreadable::torn},
      {"latin1", "{\"child\": \"\xDD\"}", Unreadable::torn},
      {"lesson", R"({"format": 1, "title": "Sapak", "tasks": []})", Unreadable::foreign},
      {"array", "[1, 2]", Unreadable::foreign},
      {"later", with("format", "2"), Unreadable::foreign},
      {"no-child", with("child", "null"), Unreadable::hostile},
      {"blank-child", with("child", R"("")"), Unreadable::hostile},
      {"long-child", with("child", '"' + std::string(81, 'a') + '"'), Unreadable::hostile},
      {"backwards", with("child", R"("Ay\u202Ena")"), Unreadable::hostile},
      {"two-lines", with("program", R"({"name": "a\nb.zh", "text": ""})"), Unreadable::hostile},
      {"time", with("handedIn", "-1"), Unreadable::hostile},
      {"huge-time", with("handedIn", "18446744073709551615"), Unreadable::hostile},
      {"checks", with("checks", R"([{"passed": "yes"}])"), Unreadable::hostile},
      {"no-lesson", with("lesson", "null"), Unreadable::hostile},
      {"deep", with("snapshots", std::string(5000, '[') + std::string(5000, ']')),
       Unreadable::hostile},
  };
  for (const Case& c : cases) write(c.file + ".nuvra-work", c.bytes);
  // The largest file that is refused for its size alone, without reading it.
  {
    std::string big = whole;
    big.insert(big.find("\"text\"") + 8, std::string(kMaxHandInBytes, 'x'));
    write("huge.nuvra-work", big);
  }
  {
    std::string many = "[";
    for (std::size_t i = 0; i <= kMaxHandInChecks; ++i) many += R"({"passed":true},)";
    many.back() = ']';
    write("many-checks.nuvra-work", with("checks", many));
  }
  fs::create_directory(root_ / "folder.nuvra-work");
  write("notes.txt", "not a hand-in, not listed");
#ifndef _WIN32
  fs::create_symlink("/etc/passwd", root_ / "link.nuvra-work");
  ASSERT_EQ(mkfifo((root_ / "fifo.nuvra-work").c_str(), 0600), 0);
#endif

  const auto table = read_class(root_);
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->rows.size(), 2u);
  EXPECT_EQ(table->rows[0].child, "Aýna");
  EXPECT_EQ(table->rows[1].child, "Merdan");

  std::map<std::string, Unreadable> expected = {{"huge.nuvra-work", Unreadable::too_large},
                                                {"folder.nuvra-work", Unreadable::not_a_file}};
  for (const Case& c : cases) expected[c.file + ".nuvra-work"] = c.reason;
  expected["many-checks.nuvra-work"] = Unreadable::hostile;
#ifndef _WIN32
  expected["link.nuvra-work"] = Unreadable::not_a_file;
  expected["fifo.nuvra-work"] = Unreadable::not_a_file;
#endif
  std::map<std::string, Unreadable> listed;
  std::map<std::string, std::string> details;
  for (const UnreadableFile& u : table->unreadable) {
    listed[u.file] = u.reason;
    details[u.file] = u.detail;
    EXPECT_FALSE(u.detail.empty()) << u.file;
  }
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(details["long-child.nuvra-work"], "`child` is longer than 80 characters");
  EXPECT_EQ(details["later.nuvra-work"], "format 2 is of a later version");
  EXPECT_EQ(details["checks.nuvra-work"], "checks[].`passed` must be true or false");
}

TEST_F(HandIns, AClassTableHasEachChildsLatestWorkPerTask) {
  HandIn drawing;  // a program without a task
  drawing.child = "=HYPERLINK(\"x\")";
  drawing.handed_in = kMorning;
  drawing.program_name = "meniň, öýüm.zh";
  for (const HandIn& work :
       {task_work("Merdan", "öý", {false, true}, 10), task_work("Merdan", "öý", {true, true}, 20),
        task_work("Merdan", "sana", {true}, 30), task_work("Aýna", "sana", {false, false}, 40),
        task_work("Aýna", "sana", {true, false}, 30), drawing}) {
    ASSERT_TRUE(write_hand_in(root_, work));
  }
  const auto table = read_class(root_);
  ASSERT_TRUE(table) << table.error();
  ASSERT_EQ(table->columns.size(), 3u);
  EXPECT_EQ(table->columns[0].title, "Bäşe çenli sana");
  EXPECT_EQ(table->columns[1].title, "Öý çyz");
  EXPECT_EQ(table->columns[2].title, "meniň, öýüm.zh");
  EXPECT_TRUE(table->unreadable.empty());

  ASSERT_EQ(table->rows.size(), 3u);
  EXPECT_EQ(table->rows[0].child, "=HYPERLINK(\"x\")");
  const ClassRow& aýna = table->rows[1];
  EXPECT_EQ(aýna.cells[0].state, ClassCell::tried);  // the later try, not the better one
  EXPECT_EQ(aýna.cells[0].passed, 0u);
  EXPECT_EQ(aýna.cells[0].file, "Aýna.nuvra-work");
  EXPECT_EQ(aýna.cells[1].state, ClassCell::missing);
  EXPECT_EQ(table->rows[2].cells[1].state, ClassCell::done);

  EXPECT_EQ(class_csv(*table, Language::english),
            "\xEF\xBB\xBF"
            "Child,Bäşe çenli sana,Öý çyz,\"meniň, öýüm.zh\"\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\",not handed in,not handed in,handed in\r\n"
            "Aýna,tried 0/2,not handed in,not handed in\r\n"
            "Merdan,done,done,not handed in\r\n");
  EXPECT_EQ(cell_text(aýna.cells[0], Language::turkmen), "synanyşdy 0/2");
}

TEST_F(HandIns, WhatCannotBeWrittenWholeAndReadableIsRefused) {
  EXPECT_FALSE(read_class(root_ / "missing"));
  EXPECT_FALSE(write_hand_in(root_ / "missing", task_work("Aýna", "sana", {})));
  HandIn blank = task_work("", "sana", {});
  HandIn huge = task_work("Aýna", "sana", {});
  huge.snapshots.resize(kMaxHandInSnapshots, {kMorning, std::string(60'000, 'x'), {}});
  for (const HandIn& work : {blank, huge}) EXPECT_FALSE(write_hand_in(root_, work));
  EXPECT_TRUE(fs::is_empty(root_));
}

}  // namespace
}  // namespace nuvra::files
