// Runs the real `nuvra` binary on real files.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nuvra/testing/child_process.hpp"
#include "nuvra/testing/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class Cli : public nuvra::testing::TempFolder {
 protected:
  std::string file(const std::string& name, const std::string& bytes) { return write(name, bytes).string(); }
  static std::string slurp(const fs::path& path) { return read(path); }

  // Starts nuvra with `args`; standard input comes from a pipe the test writes to.
  std::unique_ptr<nuvra::testing::ChildProcess> start(const std::vector<std::string>& args) {
    auto child = std::make_unique<nuvra::testing::ChildProcess>(
        NUVRA_CLI, args, nuvra::testing::ChildProcess::Streams{true, root_ / "stdout", root_ / "stderr"});
    EXPECT_TRUE(child->started());
    return child;
  }

  Outcome finish(nuvra::testing::ChildProcess& child) {
    child.close_input();
    const int status = child.wait();
    peak_rss_kib_ = child.peak_memory_kib();
    return {status, slurp(root_ / "stdout"), slurp(root_ / "stderr")};
  }

  Outcome nuvra(const std::vector<std::string>& args, const std::string& input = "") {
    const auto child = start(args);
    EXPECT_TRUE(child->write_input(input));
    return finish(*child);
  }

  long peak_rss_kib_ = 0;  // of the last finished process
};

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

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"check"}, {"check", "a", "b"}, {"lint", "a"}, {"run"},
        {"run", "--max-instructions", "x", "a.zh"}, {"run", "--bogus", "a.zh"}}) {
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
    for (const char* command : {"check", "run"}) {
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
  for (const auto& entry : fs::directory_iterator(root_)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(std::ranges::count_if(left, [](const std::string& n) { return n.starts_with(".out.svg"); }), 0);

  const Outcome limited =
      nuvra({"run", "--json", "--max-instructions", "10", file("loop.zh", "gaýtala 100\ngutardy\n")});
  const auto result = nlohmann::json::parse(limited.out);
  EXPECT_EQ(result["diagnostics"][0]["code"], "E305");
  EXPECT_EQ(result["instructions"], 10);
}

TEST_F(Cli, TerminalShowsOutputBeforeTheQuestionAndTheDiagnostic) {
  const std::string program = file("t.zh", "ýaz \"Salam\"\ngoý a = giriz(\"Adyň? \")\nýaz a / 2\n");
  const Outcome o = nuvra({"run", program}, "Aman\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "Salam\nAdyň? ");
  EXPECT_EQ(o.err, program + ":3:7: E204: Bu bahalary bile hasaplap bolmaýar.\n"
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
  const Outcome nowhere =
      nuvra({"run", "--trace", (root_ / "no-folder" / "t.jsonl").string(), file("a.zh", "ýaz 1\n")});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.out, "");
  EXPECT_TRUE(nowhere.err.starts_with((root_ / "no-folder" / "t.jsonl").string() + ": ")) << nowhere.err;
}

// Every way a program can run away ends with its own diagnostic under the IDE's budgets.
TEST_F(Cli, HostileProgramsEndWithTheirCode) {
  const std::pair<std::string, std::string> cases[] = {
      {"big-display.zh", "E302"},      {"deep-recursion.zh", "E307"},
      {"doubling-array.zh", "E222"},   {"doubling-text.zh", "E303"},
      {"empty-endless-loop.zh", "E305"}, {"endless-loop.zh", "E305"},
      {"giant-drawing.zh", "E304"},    {"huge-array.zh", "E306"},
      {"long-output.zh", "E302"},      {"many-variables.zh", "E306"},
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
  for (int i = 0; program.size() < 1'040'000; ++i) program += "  goý a" + std::to_string(i) + " = 1\n";
  program += "gutardy\nf(63)\n";
  const Outcome o = nuvra({"run", "--json", file("deep.zh", program)});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(nlohmann::json::parse(o.out)["instructions"], 766);
  EXPECT_LT(peak_rss_kib_, 64 * 1024);
}

}  // namespace
