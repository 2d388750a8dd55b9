// Speed of the file work a child waits for: listing a big folder, opening and saving 1 MiB,
// keeping 1 MiB of unsaved work, and a class folder of hand-ins read into its table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "nuvra/files/documents.hpp"
#include "nuvra/files/hand_in.hpp"
#include "nuvra/files/recovery.hpp"
#include "nuvra/files/workspace.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// 2,500 source files spread over 9 levels, with some other files beside them.
void BM_ListFolder(benchmark::State& state) {
  const fs::path root = fresh_folder("nuvra-bench-list");
  for (int i = 0; i < 2'500; ++i) {
    fs::path folder = root;
    for (int level = 0; level < i % 9; ++level) folder /= "d" + std::to_string((i + level) % 4);
    fs::create_directories(folder);
    std::ofstream(folder / ("f" + std::to_string(i) + ".zh")) << "ýaz 1\n";
    if (i % 10 == 0) std::ofstream(folder / ("n" + std::to_string(i) + ".txt")) << "x";
  }
  std::size_t listed = 0;
  for (auto _ : state) listed = nuvra::files::list_folder(root).value().size();
  state.counters["files"] = static_cast<double>(listed);
  fs::remove_all(root);
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_OpenOneMiB(benchmark::State& state) {
  const fs::path root = fresh_folder("nuvra-bench-open");
  std::ofstream(root / "big.zh") << std::string(1'048'576, 'x');
  for (auto _ : state) {
    nuvra::files::DocumentStore store;
    benchmark::DoNotOptimize(nuvra::files::open_document(store, root / "big.zh").value());
  }
  fs::remove_all(root);
}
BENCHMARK(BM_OpenOneMiB)->Unit(benchmark::kMillisecond);

// The whole safe save: two change checks, temporary file, flush, rename, folder flush.
void BM_SaveOneMiB(benchmark::State& state) {
  const fs::path root = fresh_folder("nuvra-bench-save");
  std::ofstream(root / "big.zh") << std::string(1'048'576, 'x');
  nuvra::files::DocumentStore store;
  const std::string id = nuvra::files::open_document(store, root / "big.zh")->id;
  const std::string contents[2] = {std::string(1'048'576, 'y'), std::string(1'048'576, 'x')};
  std::size_t round = 0;
  for (auto _ : state) {
    if (!nuvra::files::save_document(store, id, contents[round++ % 2]))
      state.SkipWithError("save failed");
  }
  fs::remove_all(root);
}
BENCHMARK(BM_SaveOneMiB)->Unit(benchmark::kMillisecond);

// A 1 MiB program as the page's autosave sends it: what the window's event loop does with it is
// reading the message; the writing happens on a worker (below).
std::string one_mib_program() {
  std::string text;
  for (int i = 0; text.size() < 1'048'576; ++i)
    text += "goý san" + std::to_string(i) + " = giriz(\"Ýaşyň näçe?\")\n";
  return text;
}

void BM_AutosaveMessageOnTheEventLoop(benchmark::State& state) {
  const nlohmann::ordered_json message = {
      {"command", "save_recovery"},
      {"args",
       {{"tabs", {{{"name", "uly.zh"}, {"fileId", nullptr}, {"text", one_mib_program()}}}}}}};
  const std::string text = message.dump();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_AutosaveMessageOnTheEventLoop)->Unit(benchmark::kMillisecond);

void BM_WriteRecoveryOneMiB(benchmark::State& state) {
  const fs::path root = fresh_folder("nuvra-bench-recovery");
  const std::vector<nuvra::files::UnsavedTab> tabs = {{"uly.zh", one_mib_program(), {}, {}}};
  for (auto _ : state) {
    if (!nuvra::files::write_recovery(root, tabs)) state.SkipWithError("write failed");
  }
  fs::remove_all(root);
}
BENCHMARK(BM_WriteRecoveryOneMiB)->Unit(benchmark::kMillisecond);

// A class of 40 children, each with a task of a ten-task lesson handed in with 20 runs of history:
// about 50 KiB a file, as a stick brings them.
void BM_ReadClassOf40(benchmark::State& state) {
  const fs::path root = fresh_folder("nuvra-bench-class");
  std::string program;
  for (int line = 0; program.size() < 2'000; ++line)
    program += "goý san" + std::to_string(line) + " = giriz(\"Ýaşyň näçe?\")\n";
  for (int child = 0; child < 40; ++child) {
    nuvra::files::HandIn work;
    work.child = "Okuwçy " + std::to_string(child + 1);
    work.handed_in = 1'767'340'800'000 + child;
    work.lesson = nuvra::files::HandInPart{"ilkinji", "Ilkinji sapak"};
    work.task_number = child % 10 + 1;
    work.task = nuvra::files::HandInPart{"t" + std::to_string(work.task_number),
                                         "Tabşyryk " + std::to_string(work.task_number)};
    work.program_name = "tabsyryk.zh";
    work.program = program;
    work.checks = {true, child % 3 != 0, true, child % 2 == 0, true};
    for (int run = 0; run < 20; ++run)
      work.snapshots.push_back({work.handed_in - run * 60'000,
                                program,
                                {nuvra::files::Ending::output, "", 0, "", run % 2 == 0}});
    if (!nuvra::files::write_hand_in(root, work)) state.SkipWithError("hand-in not written");
  }
  std::size_t rows = 0;
  for (auto _ : state) rows = nuvra::files::read_class(root).value().rows.size();
  state.counters["rows"] = static_cast<double>(rows);
  fs::remove_all(root);
}
BENCHMARK(BM_ReadClassOf40)->Unit(benchmark::kMillisecond);

}  // namespace
