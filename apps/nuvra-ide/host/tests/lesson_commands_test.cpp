// Lesson packs through the command table: opened from a path or the dialog, refused whole when
// they cannot be used, checked as a run is run (one at a time, stopped by stop_program), and the
// child's progress kept per pack.
#include <fstream>

#include "app/startup.hpp"
#include "commands/runs.hpp"
#include "host_fixture.hpp"
#include "nuvra/core/check.hpp"
#include "nuvra/files/lesson_progress.hpp"

namespace nuvra::host {
namespace {

using Lessons = testing::HostTest;
namespace fs = std::filesystem;

// Records a check by running a model solution with the given answers, so the expected output or
// drawing comes from the program and not from hand-written values. A solution that fails to record
// marks the test failed but goes on with an empty check, so look at this failure first when later
// ones pile up.
LessonCheck made_from(const std::string& solution, std::vector<Comparison> compare,
                      std::vector<std::string> answers = {}, bool hidden = false) {
  // Nothing sets this flag, so a recording is never cancelled; a solution that runs on is left to
  // the run limits passed below.
  const std::atomic<bool> cancel{false};
  auto made =
      record_check(solution, std::move(answers), std::move(compare), runs::kRunLimitsIde, cancel);
  EXPECT_TRUE(made.has_value()) << solution;
  LessonCheck check = made.value_or(LessonCheck{});
  check.hidden = hidden;
  return check;
}

// Three tasks: counting (exact output), a greeting (loose output, two answers, one check
// hidden) and a square (the same segments).
Lesson sample_lesson() {
  Lesson lesson;
  lesson.title = {"Ilkinji sapak", "First lesson"};
  // The missing English description is deliberate: the opened lesson must give it as null, while
  // the title has both languages.
  lesson.description = {"Sanamak we çyzmak.", std::nullopt};
  lesson.tasks.push_back({"sana",
                          "Üçe çenli sana",
                          "1-den 3-e çenli sanlary ýaz.",
                          "# sana\n",
                          {"gaýtala ulan.", "Bir üýtgeýän goý."},
                          {made_from("ýaz 1\nýaz 2\nýaz 3\n", {Comparison::Output})}});
  const std::string greet = "goý a = giriz(\"Adyň? \")\nýaz \"Salam, \" + a + \"!\"\n";
  // No start text and no hints here, unlike the first task. Both checks record the same program
  // and differ only in the answer fed to it and in the second being hidden.
  lesson.tasks.push_back({"salam",
                          "Salamlaş",
                          "Adyňy sora we salam ber.",
                          std::nullopt,
                          {},
                          {made_from(greet, {Comparison::LooseOutput}, {"Aýna"}),
                           made_from(greet, {Comparison::LooseOutput}, {"Merdan"}, true)}});
  // The solution goes forward 100 and turns 90 four times, so the recorded drawing has four
  // segments; the drawing test counts on that number.
  lesson.tasks.push_back(
      {"inedordul",
       "Inedördül",
       "Inedördül çyz.",
       std::nullopt,
       {},
       {made_from("gaýtala 4\n  öňe 100\n  saga 90\ngutardy\n", {Comparison::Drawing})}});
  return lesson;
}

// Starts each test with the sample pack written to disk and opened through the command table. The
// answer is kept because check_task finds the pack by the lesson_id in it.
class LessonsWithAPack : public Lessons {
 protected:
  void SetUp() override {
    Lessons::SetUp();
    pack_ = write("stick/sapak.nuvra-lesson", write_lesson(sample_lesson()));
    const CommandResult opened = call("open_lesson", {{"path", pack_.string()}});
    ASSERT_TRUE(opened) << opened.error();
    lesson_ = *opened;
  }
  // Checks one program against a task and waits for the verdict. The default run id can be reused
  // because these calls follow one another. A refused call marks the test failed and returns null,
  // since ASSERT cannot be used in a function that returns a value.
  Json check(const std::string& task, const std::string& source, const std::string& run = "c") {
    const CommandResult answer = call(
        "check_task",
        {{"lessonId", lesson_["lesson_id"]}, {"taskId", task}, {"source", source}, {"runId", run}});
    EXPECT_TRUE(answer) << answer.error();
    return answer.value_or(Json());
  }
  fs::path pack_;
  Json lesson_;
};

TEST_F(LessonsWithAPack, OpensWithTheTeachersTextsAndAnIdThatOutlivesItsPlace) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : lesson_.items()) keys.push_back(key);
  // The comparison covers the order of the keys as well as their names, so moving a field in the
  // answer fails here too.
  EXPECT_EQ(keys, (std::vector<std::string>{"lesson_id", "path", "title", "description", "title_en",
                                            "description_en", "tasks"}));
  EXPECT_TRUE(files::is_lesson_id(lesson_["lesson_id"].get<std::string>()));
  EXPECT_EQ(lesson_["path"], pack_.string());
  EXPECT_EQ(lesson_["title_en"], "First lesson");
  EXPECT_EQ(lesson_["description_en"], nullptr);
  // The page gets only the number of checks, here 1, and not the recorded output it will be
  // measured against.
  EXPECT_EQ(lesson_["tasks"][0].dump(),
            R"({"id":"sana","title":"Üçe çenli sana","text":"1-den 3-e çenli sanlary ýaz.",)"
            R"("start":"# sana\n","hints":["gaýtala ulan.","Bir üýtgeýän goý."],"checks":1})");
  EXPECT_EQ(lesson_["tasks"][1]["start"], "");

  // The same pack copied elsewhere, or with a text mended, keeps its progress.
  Lesson mended = sample_lesson();
  // Only a text changes; the task ids stay as they were, and the lesson id must come out the same.
  mended.tasks[0].text = "1-den 3-e çenli ýaz.";
  // The copy's extension is in capitals, so this also shows that the extension is matched without
  // regard to case.
  const fs::path copy = write("elsewhere/Sapak.NUVRA-LESSON", write_lesson(mended));
  EXPECT_EQ(call("open_lesson", {{"path", copy.string()}}).value()["lesson_id"],
            lesson_["lesson_id"]);
}

TEST_F(LessonsWithAPack, ChecksShowTheFirstDifferenceThenPass) {
  const Json wrong = check("sana", "ýaz 1\nýaz 5\nýaz 3\n");
  EXPECT_EQ(wrong["passed"], false);
  EXPECT_EQ(wrong["cancelled"], false);
  const Json& first = wrong["checks"][0];
  EXPECT_EQ(first["failure"], "output");
  // Lines count from 1: the second line printed 5 where 2 was wanted. Both ranges cover the single
  // character that differs. The third line matches and is not mentioned.
  EXPECT_EQ(first["output"].dump(),
            R"({"line":2,"expected":"2","got":"5","expected_range":[0,1],"got_range":[0,1]})");
  EXPECT_EQ(first["drawing"], nullptr);

  // A loop printing i as 1, 2 and 3 passes although the solution has three separate lines: the
  // output is compared, not the source.
  const Json right = check("sana", "goý i = 1\ngaýtala 3\n  ýaz i\n  goý i = i + 1\ngutardy\n");
  EXPECT_EQ(right["passed"], true);
  EXPECT_EQ(right["checks"][0]["failure"], "none");

  // A hidden check tells only whether it passed; a failing program's diagnostic comes as today.
  const Json greeted = check("salam", "goý a = giriz()\nýaz \"salam, \" + a\n");
  EXPECT_EQ(greeted["checks"][0]["answers"], Json::array({"Aýna"}));
  // The recorded line is "Salam, Aýna!", so even the loose comparison does not accept this one.
  EXPECT_EQ(greeted["checks"][0]["output"]["got"], "salam, Aýna");
  // The hidden check fails on the same program, yet its answers are an empty list and its output
  // is null, so neither "Merdan" nor the expected text reaches the page.
  EXPECT_EQ(greeted["checks"][1].dump(),
            R"({"passed":false,"hidden":true,"answers":[],"failure":"output","output":null,)"
            R"("drawing":null,"diagnostic":null,"wanted_diagnostic":null,"unanswered":null})");
  const Json broken = check("salam", "ýaz (");
  EXPECT_EQ(broken["checks"][0]["failure"], "error");
  EXPECT_TRUE(broken["checks"][0]["diagnostic"]["code"].get<std::string>().starts_with("E"));
  // The check holds one answer, and the first giriz takes it. The second finds none left, so the
  // verdict names the question that went unanswered.
  EXPECT_EQ(
      check("salam", "goý a = giriz()\ngoý b = giriz(\"Ýaşyň? \")\n")["checks"][0]["unanswered"],
      "Ýaşyň? ");
}

TEST_F(LessonsWithAPack, ADrawingCheckGivesBothDrawingsAndWhatIsMissing) {
  const Json verdict = check("inedordul", "öňe 100\nsaga 90\n");
  const Json& drawing = verdict["checks"][0]["drawing"];
  EXPECT_EQ(verdict["checks"][0]["failure"], "drawing");
  // The program draws one side of the square: of four wanted segments one is drawn, three are
  // missing, and none is extra because that side belongs to the square.
  EXPECT_EQ(drawing["wanted"].size(), 4u);
  EXPECT_EQ(drawing["drawn"].size(), 1u);
  EXPECT_EQ(drawing["missing"].size(), 3u);
  EXPECT_EQ(drawing["extra"].size(), 0u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : drawing["drawn"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"x1", "y1", "x2", "y2", "colour"}));
  // Turning left draws a square on the other side of the first line. The two squares share only
  // that line, so three wanted segments are still missing.
  EXPECT_EQ(check("inedordul",
                  "gaýtala 4\n  öňe 100\n  çepe 90\ngutardy\n")["checks"][0]["drawing"]["missing"]
                .size(),
            3u);
}

TEST_F(LessonsWithAPack, ACheckIsTheOneActiveRunAndStopsAsOne) {
  // Holding the executor keeps the check under way while the next calls arrive; without it the
  // check could end before the second run is tried.
  executor_.hold();
  auto checking = start("check_task", {{"lessonId", lesson_["lesson_id"]},
                                       {"taskId", "sana"},
                                       {"source", "ýaz 1\n"},
                                       {"runId", "check-1"}});
  EXPECT_EQ(call("run_program", {{"source", "ýaz 1"}, {"runId", "run-1"}}).error(),
            "Bir programma eýýäm işleýär.");
  // The stop has to come before the release, or the check might finish by itself. It takes the
  // check's own runId, just as for a program run.
  EXPECT_EQ(call("stop_program", {{"runId", "check-1"}}).value(), Json(nullptr));
  executor_.release();
  // A stopped check is still an answer and not an error: cancelled is true, and passed stays
  // false.
  const Json stopped = checking.get().value();
  EXPECT_EQ(stopped["cancelled"], true);
  EXPECT_EQ(stopped["passed"], false);
  // Its place is free again.
  EXPECT_EQ(call("run_program", {{"source", "ýaz 2"}, {"runId", "run-2"}}).value()["stdout"],
            "2\n");
  EXPECT_EQ(check("sana", "ýaz 1\nýaz 2\nýaz 3\n", "check-2")["passed"], true);
}

TEST_F(Lessons, APackThatCannotBeUsedIsRefusedWithItsReason) {
  Lesson no_checks = sample_lesson();
  // The pack is written without complaint and refused on opening. Its second task has no checks,
  // hence the index 1 in the expected tasks[1].checks.
  no_checks.tasks[1].checks.clear();
  // One byte over the limit: 4 × 1,048,576 + 1 = 4,194,305 spaces.
  const std::string big(4 * 1'048'576 + 1, ' ');
  fs::create_directories(root_ / "folder.nuvra-lesson");
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      // name, file's bytes (none: not written), the refusal's beginning
      {"sapak.json", "{}", "Diňe .nuvra-lesson faýllary sapak hökmünde açylýar."},
      {"torn.nuvra-lesson", R"({"format": 1, "title": {"tk": "A)", "Sapak faýly nädogry: "},
      {"big.nuvra-lesson", big, "Sapak faýly 4 MiB çäginden uly."},
      {"folder.nuvra-lesson", "", "Sapak adaty faýl bolmaly."},
      {"empty-task.nuvra-lesson", write_lesson(no_checks),
       "Sapak faýly nädogry: task \"salam\": tasks[1].checks"},
  };
  for (const auto& [name, bytes, refusal] : cases) {
    // The folder was made above and has no bytes to write, so only its path is passed.
    const fs::path path = name == "folder.nuvra-lesson" ? root_ / name : write(name, bytes);
    const CommandResult opened = call("open_lesson", {{"path", path.string()}});
    // Must stop the test here, because the next line reads the error, which exists only when the
    // call was refused.
    ASSERT_FALSE(opened) << name;
    EXPECT_TRUE(opened.error().starts_with(refusal)) << name << ": " << opened.error();
  }
  EXPECT_FALSE(call("open_lesson", {{"path", (root_ / "gone.nuvra-lesson").string()}}));
  EXPECT_TRUE(lock_member(state_.lessons).value()->empty());  // nothing half-loaded

  EXPECT_EQ(
      call("check_task", {{"lessonId", "abc"}, {"taskId", "sana"}, {"source", ""}, {"runId", "r"}})
          .error(),
      "Bu sapak açyk däl.");
  // The pack has to be open first; otherwise the refusal would be about the lesson, as just above,
  // and not about the unknown task.
  const Json opened =
      call("open_lesson", {{"path", write("ok.nuvra-lesson", write_lesson(sample_lesson()))}})
          .value();
  EXPECT_EQ(
      call("check_task",
           {{"lessonId", opened["lesson_id"]}, {"taskId", "ýok"}, {"source", ""}, {"runId", "r"}})
          .error(),
      "Sapakda beýle ýumuş ýok.");
}

TEST_F(Lessons, TheDialogOpensAPackAndACancelOpensNone) {
  // The dialog gives these in order: the first call is cancelled and answers null without an
  // error, the second opens the pack.
  dialogs_.answers = {std::nullopt, write("a.nuvra-lesson", write_lesson(sample_lesson()))};
  EXPECT_EQ(call("open_lesson", {{"path", nullptr}}).value(), Json(nullptr));
  EXPECT_EQ(call("open_lesson", {{"path", nullptr}}).value()["title"], "Ilkinji sapak");
  ASSERT_EQ(dialogs_.filters.size(), 2u);
  EXPECT_EQ(dialogs_.filters[0].extension, "nuvra-lesson");
}

TEST_F(Lessons, ProgressIsKeptWholePerPackAndADamagedFileIsSetAside) {
  // One task is done with its program and one is open with a null program, so the round trip below
  // covers both forms.
  const Json tasks = Json::array({{{"id", "sana"}, {"done", true}, {"program", "ýaz 1\n"}},
                                  {{"id", "salam"}, {"done", false}, {"program", nullptr}}});
  EXPECT_EQ(call("lesson_progress", {{"lessonId", "ab12"}}).value().dump(),
            R"({"tasks":[],"set_aside":null,"unreadable":null})");
  ASSERT_TRUE(call("save_lesson_progress", {{"lessonId", "ab12"}, {"tasks", tasks}}));
  EXPECT_EQ(call("lesson_progress", {{"lessonId", "ab12"}}).value()["tasks"], tasks);
  // The id goes into the progress file's path, so one with path parts is refused before it can
  // name a file elsewhere.
  EXPECT_EQ(call("lesson_progress", {{"lessonId", "../ab"}}).error(), "Sapagyň belgisi nädogry.");

  // The temporary stream closes at the end of this statement, so the torn text is on disk before
  // the next call reads it.
  std::ofstream(files::lesson_progress_file(root_ / "data", "ab12"), std::ios::trunc) << "{\"fo";
  const Json afresh = call("lesson_progress", {{"lessonId", "ab12"}}).value();
  EXPECT_EQ(afresh["tasks"], Json::array());
  ASSERT_TRUE(afresh["set_aside"].is_string());
  // The damaged file was moved and not emptied: its first byte is still there under the name given
  // to the page.
  EXPECT_EQ(std::ifstream(afresh["set_aside"].get<std::string>()).get(), '{');
  EXPECT_TRUE(call("save_lesson_progress", {{"lessonId", "ab12"}, {"tasks", Json::array()}}));
}

TEST_F(Lessons, APackNamedOnTheCommandLineOrDroppedIsGivenToThePage) {
  EXPECT_EQ(call("startup_lesson").value(), Json(nullptr));
  // Of these arguments the flag and the .zh file are passed over, and the first of the two packs
  // is the one given to the page.
  set_up(
      state_, root_ / "data",
      {"--nuvra-updated", "/home/aman/a.zh", "/media/stick/Sapak.nuvra-lesson", "b.nuvra-lesson"});
  EXPECT_EQ(call("startup_lesson").value(), "/media/stick/Sapak.nuvra-lesson");

  // A pack dropped on the window goes to the page, to open as one chosen in the dialog.
  table_.open_dropped_lesson("/media/stick/Sapak.nuvra-lesson");
  const auto [event, payload] = events_.wait_for(1);
  EXPECT_EQ(event, "nuvra-lesson-dropped");
  EXPECT_EQ(payload.dump(), R"({"path":"/media/stick/Sapak.nuvra-lesson"})");
}

// A check of a tab keeps a snapshot as a run does, with whether the task's checks passed.
TEST_F(LessonsWithAPack, EachCheckOfATabKeepsASnapshotWithItsVerdict) {
  // One output that is a line short, one that passes, and one that stops on a name never given a
  // value. The order matters, as the snapshots are read by position below.
  for (const char* source : {"ýaz 1\nýaz 2\n", "ýaz 1\nýaz 2\nýaz 3\n", "ýaz x\n"}) {
    ASSERT_TRUE(call("check_task", {{"lessonId", lesson_["lesson_id"]},
                                    {"taskId", "sana"},
                                    {"source", source},
                                    {"runId", "c"},
                                    {"tab", "t"}}));
  }
  const Json list = call("list_snapshots", {{"tab", "t"}}).value();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["checks"], false);
  // The ending tells how the program itself ended, apart from the verdict: this one ran to its end
  // and still failed its check, while the third ended in a diagnostic.
  EXPECT_EQ(list[0]["ending"], "output");
  EXPECT_EQ(list[1]["checks"], true);
  EXPECT_EQ(list[2]["checks"], false);
  EXPECT_EQ(list[2]["ending"], "diagnostic");
  EXPECT_EQ(call("snapshot_text", {{"tab", "t"}, {"id", list[1]["id"]}}).value(),
            "ýaz 1\nýaz 2\nýaz 3\n");
}

}  // namespace
}  // namespace nuvra::host
