// Runs the real `nuvra` binary on real files.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.hpp"
#include "nuvra/testing/child_process.hpp"
#include "nuvra/testing/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using nuvra::testing::Cli;
using nuvra::testing::Outcome;

TEST_F(Cli, CheckAnswersWithTheDiagnosticsArray) {
  const Outcome ok = nuvra({"check", file("ok.zh", "ýaz 1\n")});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "[]\n");

  // A byte-order mark and CR LF stay as they are: the error is at column 2 of line 2.
  const Outcome bad = nuvra({"check", file("bad.zh", "\xEF\xBB\xBFýaz 1\r\n$")});
  EXPECT_EQ(bad.status, 1);
  const auto list = nlohmann::json::parse(bad.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["code"], "E006");
  EXPECT_EQ(list[0]["line"], 2);
  EXPECT_EQ(list[0]["column"], 1);

  const Outcome bom = nuvra({"check", file("bom.zh", "\xEF\xBB\xBF$")});
  EXPECT_EQ(nlohmann::json::parse(bom.out)[0]["column"], 2);

  // Over 1 MiB is the core's E001, not a refusal.
  const Outcome big = nuvra({"check", file("big.zh", std::string(1'048'577, '#'))});
  EXPECT_EQ(big.status, 1);
  EXPECT_EQ(nlohmann::json::parse(big.out)[0]["code"], "E001");
}

TEST_F(Cli, RefusesWhatItCannotRead) {
  const Outcome not_utf8 = nuvra({"check", file("latin.zh", "ýaz \"\xFD\"")});
  EXPECT_EQ(not_utf8.status, 2);
  EXPECT_EQ(not_utf8.out, "");
  EXPECT_EQ(not_utf8.err, "Faýl UTF-8 bolmaly.\n");

  const Outcome missing = nuvra({"check", (root_ / "missing.zh").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("missing.zh"), std::string::npos);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1);

  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"check"},
                                               {"check", "a", "b"},
                                               {"lint", "a"},
                                               {"run"},
                                               {"run", "--max-instructions", "x", "a.zh"},
                                               {"run", "--bogus", "a.zh"}}) {
    const Outcome usage = nuvra(args);
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.starts_with("Usage: nuvra"));
  }
}

// Only regular files are read, and never more than the limit allows: nothing blocks or grows.
TEST_F(Cli, RefusesWhatIsNotARegularFile) {
  fs::create_directory(root_ / "folder.zh");
  const std::pair<std::string, std::string> cases[] = {
#ifdef _WIN32
      {"NUL", "NUL: not a regular file\n"},
#else
      {"/dev/zero", "/dev/zero: not a regular file\n"},
      {(root_ / "pipe.zh").string(), (root_ / "pipe.zh").string() + ": not a regular file\n"},
#endif
      {(root_ / "folder.zh").string(), (root_ / "folder.zh").string() + ": Is a directory\n"},
  };
#ifndef _WIN32
  ASSERT_EQ(mkfifo((root_ / "pipe.zh").c_str(), 0600), 0);
#endif
  for (const auto& [path, message] : cases) {
    for (const char* command : {"check", "listing", "run"}) {
      const Outcome o = nuvra({command, path});
      EXPECT_EQ(o.status, 2) << path;
      EXPECT_EQ(o.err, message);
    }
  }
  // Cut one byte past the limit in the middle of a letter, a large file is still the core's E001.
  std::string big = "#";
  while (big.size() < 2'000'000) big += "ý";
  const Outcome o = nuvra({"check", file("big.zh", big)});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(nlohmann::json::parse(o.out)[0]["code"], "E001");
}

TEST_F(Cli, ListingPrintsTheCompiledProgram) {
  const Outcome ok = nuvra({"listing", file("ok.zh", "gaýtala 2\n  ýaz \"salam\"\ngutardy\n")});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out,
            "program\n"
            "   0 * PushNumber   2                1:1\n"
            "   1   RepeatStart  to 5             1:1\n"
            "   2 * PushText     \"salam\"          2:3\n"
            "   3   PrintValue                    2:3\n"
            "   4   RepeatEnd    to 2             1:1\n"
            "   5   Jump         end              1:1\n");

  // A program that does not compile has no listing, only its diagnostic, as a run shows it.
  const std::string bad = file("bad.zh", "ýaz f(1)\n");
  const Outcome failed = nuvra({"listing", bad});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(failed.err.starts_with(bad + ":1:5: E232: ")) << failed.err;

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"listing"}, {"listing", bad, bad}, {"listing", "--json", bad}}) {
    const Outcome usage = nuvra(args);
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.starts_with("Usage: nuvra check FILE | nuvra listing FILE | "));
  }

  // The help names the command and the IDE's budgets, which are the runner's defaults.
  const Outcome help = nuvra({"--help"});
  EXPECT_NE(help.out.find("\n  nuvra listing FILE "), std::string::npos);
  EXPECT_NE(help.out.find("(5000000 instructions, 262144 bytes, 10000 segments, 5000 ms)"),
            std::string::npos);
}

TEST_F(Cli, RunJsonReadsAnswersLineByLine) {
  const std::string program = file("ask.zh",
                                   "goý a = giriz(\"Adyň? \")\n"
                                   "goý b = giriz()\n"
                                   "ýaz a + \"|\" + b\n"
                                   "ýaz giriz()\n");
  const Outcome done = nuvra({"run", "--json", program}, "Aman\r\nJeren\nsoňky");
  EXPECT_EQ(done.status, 0);
  const auto result = nlohmann::ordered_json::parse(done.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : result.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"success", "stdout", "diagnostics", "graphics_svg",
                                            "execution_time_ms", "instructions", "cancelled"}));
  EXPECT_EQ(result["stdout"], "Aman|Jeren\nsoňky\n");
  EXPECT_TRUE(result["graphics_svg"].is_null());

  const Outcome short_input = nuvra({"run", "--json", program}, "Aman\n");
  EXPECT_EQ(short_input.status, 1);
  const auto failed = nlohmann::json::parse(short_input.out);
  EXPECT_EQ(failed["diagnostics"][0]["code"], "E211");
  EXPECT_EQ(failed["diagnostics"][0]["line"], 2);
}

TEST_F(Cli, RunBudgetsAndDrawing) {
  const std::string svg = (root_ / "out.svg").string();
  const Outcome drawn = nuvra({"run", "--json", "--svg", svg, file("d.zh", "öňe 100\n")});
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(slurp(svg), nlohmann::json::parse(drawn.out)["graphics_svg"]);

  // The drawing goes through a temporary file of this run's own: a user's file named like one
  // is left alone.
  const std::string lookalike = svg + ".tmp";
  file("out.svg.tmp", "mine");
  EXPECT_EQ(nuvra({"run", "--svg", svg, file("d2.zh", "öňe 50\n")}).status, 0);
  EXPECT_EQ(slurp(lookalike), "mine");
  EXPECT_NE(slurp(svg).find("50.000"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(root_))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(
      std::ranges::count_if(left, [](const std::string& n) { return n.starts_with(".out.svg"); }),
      0);

  const Outcome limited = nuvra(
      {"run", "--json", "--max-instructions", "10", file("loop.zh", "gaýtala 100\ngutardy\n")});
  const auto result = nlohmann::json::parse(limited.out);
  EXPECT_EQ(result["diagnostics"][0]["code"], "E305");
  EXPECT_EQ(result["instructions"], 10);
}

TEST_F(Cli, TerminalShowsOutputBeforeTheQuestionAndTheDiagnostic) {
  const std::string program = file("t.zh", "ýaz \"Salam\"\ngoý a = giriz(\"Adyň? \")\nýaz a / 2\n");
  const Outcome o = nuvra({"run", program}, "Aman\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Salam\nAdyň? ");
  EXPECT_EQ(o.err, program +
                       ":3:7: E204: Bu bahalary bile hasaplap bolmaýar.\n"
                       "  Maslahat: Sanlary sanlar bilen, tekstleri tekstler bilen ulanyň.\n"
                       "  (Incompatible operand types)\n");
}

#ifndef _WIN32  // Ctrl+C reaches only programs in the same console on Windows
TEST_F(Cli, InterruptStopsAWaitingRun) {
  const auto child = start({"run", "--json", file("wait.zh", "ýaz 1\nýaz giriz()\n")});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  child->interrupt();
  const int status = child->wait();
  const Outcome o{status, slurp(root_ / "stdout"), slurp(root_ / "stderr")};
  EXPECT_EQ(o.status, 1);
  const auto result = nlohmann::json::parse(o.out);
  EXPECT_EQ(result["diagnostics"][0]["code"], "E300");
  EXPECT_EQ(result["cancelled"], true);
  EXPECT_EQ(result["stdout"], "1\n");
}
#endif

// The trace of a few of the examples, line by line as a teacher reads it; the run itself is as
// without a trace.
TEST_F(Cli, TraceWritesEachStatementWithItsCallsAndVariables) {
  const std::pair<const char*, const char*> examples[] = {
      {"gaytala", ""}, {"faktorial", ""}, {"massiw-jem", ""}, {"tanyslyk", "Aman\n"}};
  for (const auto& [name, input] : examples) {
    SCOPED_TRACE(name);
    const std::string program = std::string(NUVRA_TRACES_DIR) + "/" + name + ".zh";
    const std::string trace = (root_ / (std::string(name) + ".jsonl")).string();
    const Outcome traced = nuvra({"run", "--json", "--trace", trace, program}, input);
    const Outcome plain = nuvra({"run", "--json", program}, input);
    EXPECT_EQ(traced.status, 0);
    auto without_time = [](const std::string& out) {
      auto result = nlohmann::json::parse(out);
      result.erase("execution_time_ms");
      return result;
    };
    EXPECT_EQ(without_time(traced.out), without_time(plain.out));
    EXPECT_EQ(slurp(trace), slurp(std::string(NUVRA_TRACES_DIR) + "/" + name + ".jsonl"));
  }
  const Outcome nowhere = nuvra(
      {"run", "--trace", (root_ / "no-folder" / "t.jsonl").string(), file("a.zh", "ýaz 1\n")});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.out, "");
  EXPECT_TRUE(nowhere.err.starts_with((root_ / "no-folder" / "t.jsonl").string() + ": "))
      << nowhere.err;
}

// What a folder holds: each name, its kind and a regular file's bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::file_status status = entry.symlink_status();
    std::string& what = out[entry.path().filename().string()];
    if (fs::is_symlink(status)) {
      what = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(entry.path(), std::ios::binary);
      what = "file " +
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      what = "other";
    }
  }
  return out;
}

// An output that is the program, however it is named, or the other output, is refused before
// anything is written.
TEST_F(Cli, RefusesAnOutputThatIsTheProgramOrTheOtherOutput) {
  const std::vector<std::vector<std::string>> cases = {
      {"--trace", "p.zh"},
      {"--svg", "p.zh"},
      {"--trace", "new.jsonl", "--svg", "new.jsonl"},
      {"--trace", "old.txt", "--svg", "old.txt"},
      {"--trace", "new.jsonl", "--svg", "sub/../new.jsonl"},
#ifndef _WIN32
      {"--trace", "hard.zh"},
      {"--svg", "hard.zh"},
      {"--trace", "link.zh"},
      {"--svg", "link.zh"},
      {"--trace", "old.txt", "--svg", "old-link.txt"},
      {"--svg", "fifo"},  // a drawing is a file, never what a FIFO's reader gets
#endif
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const fs::path dir = root_ / ("case" + std::to_string(n));
    fs::create_directories(dir / "sub");
    write(dir / "p.zh", "öňe 10\n");  // a drawing, so --svg has something to write
    write(dir / "old.txt", "kept");
#ifndef _WIN32
    fs::create_hard_link(dir / "p.zh", dir / "hard.zh");
    fs::create_symlink("p.zh", dir / "link.zh");
    fs::create_symlink("old.txt", dir / "old-link.txt");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
#endif
    std::vector<std::string> args{"run"};
    std::string refused;
    for (std::size_t i = 0; i < cases[n].size(); i += 2) {
      args.push_back(cases[n][i]);
      args.push_back((dir / cases[n][i + 1]).string());
      refused = args.back();
    }
    args.push_back((dir / "p.zh").string());
    SCOPED_TRACE(testing::PrintToString(cases[n]));
    const auto before = snapshot(dir);
    const Outcome o = nuvra(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(o.err.starts_with(refused + ": ")) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(snapshot(dir), before);
  }
}

#ifndef _WIN32
// A trace is a new file put in the name's place at the end: a link there is replaced itself, and
// what it points to is never opened.
TEST_F(Cli, TraceReplacesALinkNotWhatItPointsTo) {
  write("victim.txt", "victim");
  fs::create_symlink("victim.txt", root_ / "t.jsonl");
  fs::create_symlink("missing.txt", root_ / "dangling.jsonl");
  write("long.jsonl", std::string(10'000, 'x'));
  const std::string program = std::string(NUVRA_TRACES_DIR) + "/gaytala.zh";
  const std::string expected = slurp(std::string(NUVRA_TRACES_DIR) + "/gaytala.jsonl");
  for (const char* name : {"t.jsonl", "dangling.jsonl", "long.jsonl"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(nuvra({"run", "--trace", (root_ / name).string(), program}).status, 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / name)));
    EXPECT_EQ(slurp(root_ / name), expected);
  }
  auto left = snapshot(root_);
  left.erase("stdout");
  left.erase("stderr");
  EXPECT_EQ(left, (std::map<std::string, std::string>{{"dangling.jsonl", "file " + expected},
                                                      {"long.jsonl", "file " + expected},
                                                      {"t.jsonl", "file " + expected},
                                                      {"victim.txt", "file victim"}}));
}

// A trace into the file standard output already writes to goes after what came before, and the
// program's output after the trace: neither overwrites the other.
TEST_F(Cli, TraceIntoStandardOutputKeepsBoth) {
  const std::string program = std::string(NUVRA_TRACES_DIR) + "/gaytala.zh";
  const Outcome o = nuvra({"run", "--trace", "/dev/stdout", program});
  EXPECT_EQ(o.status, 0);
  const Outcome plain = nuvra({"run", program});
  EXPECT_EQ(o.out, slurp(std::string(NUVRA_TRACES_DIR) + "/gaytala.jsonl") + plain.out);
}

// The reading end of a FIFO in the test folder, opened before the runner so that its opening
// does not wait. If the runner never ends, the reader is closed after `patience`, so that a
// fault ends the test instead of hanging the suite.
class TraceReader {
 public:
  TraceReader(const fs::path& fifo, std::chrono::seconds patience) {
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    watchdog_ = std::thread([this, patience] {
      std::unique_lock lock(mutex_);
      if (!done_changed_.wait_for(lock, patience, [&] { return done_; })) close_locked();
    });
  }
  ~TraceReader() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    watchdog_.join();
    close();
  }

  // Bytes the runner has written that nobody has read yet.
  int unread() {
    int n = 0;
    std::lock_guard lock(mutex_);
    return fd_ >= 0 && ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
  }
  int capacity() {
    std::lock_guard lock(mutex_);
    return fd_ >= 0 ? fcntl(fd_, F_GETPIPE_SZ) : 0;
  }
  // Waits (generously) until the runner has written more than `bytes`.
  bool wait_for_more_than(int bytes) {
    for (int i = 0; i < 2000; ++i) {
      if (unread() > bytes) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits until the pipe holds much and takes no more: the runner waits for its reader.
  bool wait_until_full() {
    if (!wait_for_more_than(capacity() / 2)) return false;
    for (int last = unread(), i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (unread() == last) return true;
      last = unread();
    }
    return false;
  }
  void close() {
    std::lock_guard lock(mutex_);
    close_locked();
  }

 private:
  void close_locked() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  int fd_ = -1;
  std::thread watchdog_;
};

constexpr const char* kEndless = "goý i = 0\ngaýtala 1000000000\n  goý i = i + 1\ngutardy\n";

// A reader that goes away is an error the runner reports, not a signal it dies of.
TEST_F(Cli, TraceWhoseReaderLeavesIsAnError) {
  const std::string program = file("endless.zh", kEndless);
  {
    TraceReader reader(root_ / "fifo", std::chrono::seconds(20));
    const auto child = start({"run", "--trace", (root_ / "fifo").string(), program});
    ASSERT_TRUE(reader.wait_for_more_than(10));
    reader.close();
    const Outcome o = finish(*child);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(o.err.starts_with((root_ / "fifo").string() + ": ")) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  // The same through a shell's pipe, for the trace and for the program's own output.
  const std::pair<std::string, std::string> pipelines[] = {
      {"\"$0\" run --trace /dev/stdout \"$1\" | head -c 10 >/dev/null", "/dev/stdout: "},
      {"\"$0\" run \"$1\" | head -c 10 >/dev/null", "standard output: "},
  };
  const std::string talkative = file("talkative.zh", "gaýtala 1000000000\n  ýaz 1\ngutardy\n");
  for (const auto& [pipeline, message] : pipelines) {
    SCOPED_TRACE(pipeline);
    nuvra::testing::ChildProcess shell("/bin/bash",
                                       {"-c", "set -o pipefail; " + pipeline, NUVRA_CLI, talkative},
                                       {false, root_ / "stdout", root_ / "stderr"});
    EXPECT_EQ(shell.wait(), 2);
    const std::string err = slurp(root_ / "stderr");
    EXPECT_TRUE(err.starts_with(message)) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// Writing the trace is the run's work: a reader that never reads makes the run meet its time
// budget.
TEST_F(Cli, TraceNobodyReadsCountsAsRunTime) {
  TraceReader reader(root_ / "fifo", std::chrono::seconds(20));
  const Outcome o = nuvra({"run", "--json", "--timeout-ms", "1000", "--trace",
                           (root_ / "fifo").string(), file("endless.zh", kEndless)});
  ASSERT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(nlohmann::json::parse(o.out)["diagnostics"][0]["code"], "E301");
}

// However long the trace's reader keeps it waiting, Ctrl+C stops the run at once.
TEST_F(Cli, InterruptStopsARunWhoseTraceNobodyReads) {
  TraceReader reader(root_ / "fifo", std::chrono::seconds(20));
  const auto child =
      start({"run", "--json", "--trace", (root_ / "fifo").string(), file("endless.zh", kEndless)});
  ASSERT_TRUE(reader.wait_until_full());
  const auto interrupted = std::chrono::steady_clock::now();
  child->interrupt();
  const Outcome o = finish(*child);
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(2));
  ASSERT_EQ(o.status, 1) << o.err;
  const auto result = nlohmann::json::parse(o.out);
  EXPECT_EQ(result["diagnostics"][0]["code"], "E300");
  EXPECT_EQ(result["cancelled"], true);
}
#endif

// Every way a program can run away ends with its own diagnostic under the IDE's budgets.
TEST_F(Cli, HostileProgramsEndWithTheirCode) {
  const std::pair<std::string, std::string> cases[] = {
      {"big-display.zh", "E302"},        {"deep-recursion.zh", "E307"},
      {"doubling-array.zh", "E222"},     {"doubling-text.zh", "E303"},
      {"empty-endless-loop.zh", "E305"}, {"endless-loop.zh", "E305"},
      {"giant-drawing.zh", "E304"},      {"huge-array.zh", "E306"},
      {"long-output.zh", "E302"},        {"many-variables.zh", "E306"},
      {"nested-arrays.zh", "E306"},
  };
  for (const auto& [name, code] : cases) {
    const Outcome o = nuvra({"run", "--json", std::string(NUVRA_HOSTILE_DIR) + "/" + name});
    EXPECT_EQ(o.status, 1) << name;
    const auto result = nlohmann::json::parse(o.out);
    EXPECT_EQ(result["diagnostics"][0]["code"], code) << name;
    EXPECT_LE(result["stdout"].get<std::string>().size(), 262'144u) << name;
  }
}

// A function body that could assign tens of thousands of names costs only what a call assigns:
// 64 nested calls of it stay small and quick.
TEST_F(Cli, RecursionOverManyNamesStaysSmall) {
  std::string program = "funksiýa f(n)\n  eger n > 0\n    f(n - 1)\n  gutardy\n  gaýtar 0\n";
  for (int i = 0; program.size() < 1'040'000; ++i)
    program += "  goý a" + std::to_string(i) + " = 1\n";
  program += "gutardy\nf(63)\n";
  const Outcome o = nuvra({"run", "--json", file("deep.zh", program)});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(nlohmann::json::parse(o.out)["instructions"], 766);
  EXPECT_LT(peak_rss_kib_, 64 * 1024);
}

}  // namespace

namespace {

// A class folder as a stick brings it: two tasks of a lesson, a drawing without a task, a child
// who handed in twice, a file cut short and a lesson pack copied in by mistake.
TEST_F(Cli, LessonReportPrintsTheClassAsATable) {
  const Outcome table = nuvra({"lesson", "report", NUVRA_CLASS_DIR});
  EXPECT_EQ(table.status, 1) << table.err;
  EXPECT_EQ(table.out,
            "Okuwçy  Bäşe çenli sana  Salam ber      surat.zh\n"
            "Aýna    edildi           synanyşdy 1/3  tabşyrmady\n"
            "Jeren   tabşyrmady       tabşyrmady     tabşyrdy\n"
            "Merdan  tabşyrmady       edildi         tabşyrmady\n"
            "\n"
            "Okap bolmady:\n"
            "  Güljan.nuvra-work: faýl bölünipdir (not whole JSON (at byte 191))\n"
            "  sapak.nuvra-work: tabşyrylan iş däl (not a hand-in file)\n");

  const Outcome csv = nuvra({"lesson", "report", "--csv", "--english", NUVRA_CLASS_DIR});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.out,
            "\xEF\xBB\xBF"
            "Child,Bäşe çenli sana,Salam ber,surat.zh\r\n"
            "Aýna,done,tried 1/3,not handed in\r\n"
            "Jeren,not handed in,not handed in,handed in\r\n"
            "Merdan,not handed in,done,not handed in\r\n");
  EXPECT_EQ(csv.err,
            "Could not be read:\n"
            "  Güljan.nuvra-work: the file is torn (not whole JSON (at byte 191))\n"
            "  sapak.nuvra-work: not a hand-in (not a hand-in file)\n");
}

TEST_F(Cli, LessonReportOfAWholeClassAndOfNoFolder) {
  fs::copy_file(fs::path(NUVRA_CLASS_DIR) / "Jeren.nuvra-work", root_ / "Jeren.nuvra-work");
  const Outcome whole = nuvra({"lesson", "report", "--english", root_.string()});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, "Child  surat.zh\nJeren  handed in\n");

  const Outcome empty = nuvra({"lesson", "report", (root_ / "missing").string()});
  EXPECT_EQ(empty.status, 2);
  EXPECT_TRUE(empty.out.empty());
  EXPECT_NE(empty.err.find("missing"), std::string::npos);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"lesson", "report"},
        {"lesson", "report", "--pdf", root_.string()},
        {"lesson", "report", root_.string(), root_.string()}}) {
    const Outcome usage = nuvra(bad);
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.starts_with("Usage: nuvra lesson report")) << usage.err;
  }
}

}  // namespace
