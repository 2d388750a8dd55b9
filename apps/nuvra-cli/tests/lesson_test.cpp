// `nuvra lesson make` and `nuvra lesson check` on real folders and packs.
#include "nuvra/core/lesson.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using nuvra::testing::Cli;
using nuvra::testing::Outcome;

class Lesson : public Cli {
 protected:
  // A teacher's folder of three tasks: greeting with two checks, a drawing, an expected error.
  fs::path teacher_folder() {
    write("kurs/lesson.txt", "Synag sapagy\n\nÜç ýumuş.\n");
    write("kurs/a-salam.task",
          "Salam ber\n\nAdyňy sora we salam ber.\nIki setir.\n---\n"
          "barla: çykyş\ngiriz: Aýna\ngiriz: Merdan\n"
          "maslahat: giriz ulan.\nmaslahat: + bilen birleşdir.\n");
    write("kurs/a-salam.zh", "goý at = giriz(\"Adyň: \")\nýaz \"Salam, \" + at + \"!\"\n");
    write("kurs/b-cyz.task", "Çyzyk\r\n\r\nBir çyzyk çyz.\r\n---\r\nbarla: çyzgy, çykyş\r\n");
    write("kurs/b-cyz.zh", "reňk \"gyzyl\"\nöňe 50\nýaz \"boldy\"\n");
    write("kurs/c-nol.task",
          "Nol\n\nNola böl.\n---\nbarla: ýalňyşlyk\ngizlin\nbaşlangyç: c-nol.start.zh\n");
    write("kurs/c-nol.zh", "ýaz 1 / 0\n");
    write("kurs/c-nol.start.zh", "# Nola böl\n");
    return root_ / "kurs";
  }

  std::string pack() const { return (root_ / "kurs.nuvra-lesson").string(); }

  Outcome make() { return nuvra({"lesson", "make", (root_ / "kurs").string(), pack()}); }

  Outcome check(const std::string& program, const std::string& task) {
    return nuvra({"lesson", "check", pack(), file("child.zh", program), "--task", task});
  }
};

TEST_F(Lesson, MakesAPackWhoseSolutionsPassTheirOwnChecks) {
  const fs::path folder = teacher_folder();
  const Outcome made = make();
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, pack() + ": 3 tasks, 4 checks\n");

  const auto lesson = nuvra::read_lesson(slurp(pack()));
  ASSERT_TRUE(lesson) << nuvra::describe(lesson.error());
  EXPECT_EQ(lesson->title.tk, "Synag sapagy");
  EXPECT_EQ(lesson->description.tk, "Üç ýumuş.");
  ASSERT_EQ(lesson->tasks.size(), 3u);
  const auto& greet = lesson->tasks[0];
  EXPECT_EQ(greet.id, "a-salam");
  EXPECT_EQ(greet.text, "Adyňy sora we salam ber.\nIki setir.");
  EXPECT_EQ(greet.hints, (std::vector<std::string>{"giriz ulan.", "+ bilen birleşdir."}));
  ASSERT_EQ(greet.checks.size(), 2u);
  EXPECT_EQ(greet.checks[1].answers, std::vector<std::string>{"Merdan"});
  EXPECT_EQ(greet.checks[1].output, "Salam, Merdan!\n");
  const auto& line = lesson->tasks[1].checks[0];
  EXPECT_EQ(lesson->tasks[1].title, "Çyzyk");  // CR LF lines
  ASSERT_EQ(line.drawing.size(), 1u);
  EXPECT_EQ(line.drawing[0].colour, "#ef4444");
  EXPECT_EQ(line.output, "boldy\n");
  const auto& zero = lesson->tasks[2];
  EXPECT_EQ(zero.starting_code, "# Nola böl\n");
  EXPECT_TRUE(zero.checks[0].hidden);
  EXPECT_EQ(zero.checks[0].diagnostic, "E202");

  for (const auto& task : lesson->tasks) {
    SCOPED_TRACE(task.id);
    const Outcome own = nuvra(
        {"lesson", "check", pack(), (folder / (task.id + ".zh")).string(), "--task", task.id});
    EXPECT_EQ(own.status, 0) << own.out << own.err;
  }
}

TEST_F(Lesson, ChecksSayWhatDiffers) {
  teacher_folder();
  ASSERT_EQ(make().status, 0);

  const Outcome greeting =
      check("goý at = giriz(\"?\")\nýaz \"Salam, \" + at + \".\"\n", "a-salam");
  EXPECT_EQ(greeting.status, 1);
  EXPECT_EQ(greeting.out,
            "check 1: failed\n"
            "  the output differs at line 1\n"
            "  expected: Salam, Aýna!\n"
            "                       ^\n"
            "  got:      Salam, Aýna.\n"
            "                       ^\n"
            "check 2: failed\n"
            "  the output differs at line 1\n"
            "  expected: Salam, Merdan!\n"
            "                         ^\n"
            "  got:      Salam, Merdan.\n"
            "                         ^\n");

  const Outcome colour = check("öňe 50\nýaz \"boldy\"\n", "b-cyz");
  EXPECT_EQ(colour.status, 1);
  EXPECT_NE(colour.out.find("1 in the wrong colour"), std::string::npos) << colour.out;
  EXPECT_NE(colour.out.find("colour:  (0, 0) to (0, -50), #3b82f6"), std::string::npos);

  const Outcome no_error = check("ýaz 1\n", "c-nol");
  EXPECT_EQ(no_error.status, 1);
  EXPECT_EQ(no_error.out,
            "check 1 (hidden): failed: the program should end with E202, and ends "
            "without one\n");

  const Outcome asks = check("ýaz giriz(\"a\") + giriz(\"Ýene?\")\n", "a-salam");
  EXPECT_NE(asks.out.find("unanswered: \"Ýene?\""), std::string::npos) << asks.out;

  const Outcome endless = check("gaýtala 100000000\n  goý a = 1\ngutardy\n", "a-salam");
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.out.find("hits a budget"), std::string::npos);
  EXPECT_NE(endless.out.find("E305"), std::string::npos);
}

TEST_F(Lesson, CheckRefusesWhatCannotBeUsed) {
  teacher_folder();
  ASSERT_EQ(make().status, 0);
  const std::string program = file("ok.zh", "ýaz 1\n");
  struct Refusal {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Refusal> refusals = {
      {{"lesson", "check", (root_ / "none.nuvra-lesson").string(), program, "--task", "a-salam"},
       "none.nuvra-lesson: "},
      {{"lesson", "check", file("torn.nuvra-lesson", "{\"format\": 1, \"ti"), program, "--task",
        "a"},
       "torn.nuvra-lesson: the pack is not well-formed JSON\n"},
      {{"lesson", "check", pack(), program, "--task", "d-yok"},
       "no task \"d-yok\" (its tasks: a-salam, b-cyz, c-nol)\n"},
      {{"lesson", "check", pack(), (root_ / "none.zh").string(), "--task", "a-salam"}, "none.zh"},
      {{"lesson", "check", pack(), program}, "Usage: nuvra lesson check"},
      {{"lesson", "check", pack(), program, "--task", "a", "--fast"}, "Usage: nuvra lesson check"},
      {{"lesson", "teach"}, "Usage: nuvra lesson make"},
      {{"lesson", "make", (root_ / "none").string(), pack()}, "none: not a folder\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.args[1] + " " + r.args.back());
    const Outcome refused = nuvra(r.args);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(r.says), std::string::npos) << refused.err;
  }
}

TEST_F(Lesson, MakeWritesNothingWhenAnythingIsWrong) {
  struct Fault {
    const char* name;
    std::string file;
    std::string bytes;
    std::string says;
  };
  const std::vector<Fault> faults = {
      {"an unknown line", "a-salam.task",
       "Salam ber\n\nSalam ber.\n---\nbarla: çykyş\ngiriş: Aýna\n", "a-salam.task:6: unknown line"},
      {"an unknown comparison", "a-salam.task", "Salam ber\n\nSalam ber.\n---\nbarla: çykys\n",
       "a-salam.task:5: \"çykys\" is not one of"},
      {"two ways of comparing a drawing", "b-cyz.task",
       "Çyzyk\n\nÇyz.\n---\n\nbarla: çyzgy, şekil\n",
       "b-cyz.task:6: çyzgy and şekil cannot both be compared"},
      {"no blank line after the title", "a-salam.task", "Salam ber\nSalam ber.\n---\n",
       "a-salam.task:2: a blank line follows the title"},
      {"no end of the text", "a-salam.task", "Salam ber\n\nSalam ber.\n",
       "a-salam.task: no line \"---\""},
      {"more checks than a pack holds", "a-salam.task",
       "Salam ber\n\nSalam ber.\n---\n" +
           [] {
             std::string lines;
             for (int i = 0; i < 21; ++i) lines += "giriz: Aýna\n";
             return lines;
           }(),
       "a-salam.task:25: more than 20 \"giriz:\" lines"},
      {"a failing solution", "b-cyz.zh", "öňe 50\nýaz x\n", "b-cyz.zh:2:5: E200"},
      {"a solution over a budget", "b-cyz.zh", "gaýtala 100000000\n  öňe 1\ngutardy\n",
       "b-cyz.zh: hits a budget"},
      {"more questions than answers", "a-salam.zh", "ýaz giriz(\"a\")\nýaz giriz(\"b\")\n",
       "a-salam.zh (check 1): asks more questions than the 1 answers given; unanswered: \"b\""},
      {"no error where one is compared", "c-nol.zh", "ýaz 1\n",
       "c-nol.zh: ends without a diagnostic"},
      {"a missing starting file", "c-nol.start.zh", "", "c-nol.start.zh"},
      {"a missing solution", "b-cyz.zh", "", "b-cyz.zh"},
      {"a missing lesson.txt", "lesson.txt", "", "lesson.txt"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    fs::remove_all(root_ / "kurs");
    const fs::path folder = teacher_folder();
    if (f.bytes.empty()) {
      fs::remove(folder / f.file);
    } else {
      write(fs::path("kurs") / f.file, f.bytes);
    }
    // What was there before stays as it was.
    write("kurs.nuvra-lesson", "old");
    const Outcome made = make();
    EXPECT_EQ(made.status, 1);
    EXPECT_NE(made.err.find(f.says), std::string::npos) << made.err;
    EXPECT_EQ(slurp(pack()), "old");
  }
}

#ifdef NUVRA_SAMPLE_LESSON
// The pack the build makes from examples/lesson: every solution passes its own checks.
TEST_F(Lesson, TheSamplePacksSolutionsPassTheirChecks) {
  const auto lesson = nuvra::read_lesson(slurp(NUVRA_SAMPLE_LESSON));
  ASSERT_TRUE(lesson);
  EXPECT_GE(lesson->tasks.size(), 10u);
  EXPECT_TRUE(lesson->title.en);
  for (const auto& task : lesson->tasks) {
    SCOPED_TRACE(task.id);
    const Outcome own = nuvra({"lesson", "check", NUVRA_SAMPLE_LESSON,
                               (fs::path(NUVRA_SAMPLE_LESSON_FOLDER) / (task.id + ".zh")).string(),
                               "--task", task.id});
    EXPECT_EQ(own.status, 0) << own.out << own.err;
    if (task.starting_code) {
      // A starting program runs, and is not yet the answer.
      const Outcome start = nuvra({"lesson", "check", NUVRA_SAMPLE_LESSON,
                                   file("start.zh", *task.starting_code), "--task", task.id});
      EXPECT_EQ(start.status, 1) << start.out << start.err;
    }
  }
}
#endif

}  // namespace
