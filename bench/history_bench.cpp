// A run's snapshot: what the run's own thread pays to queue it, 200 runs in a row (the event loop
// pays nothing but reading the tab's name from the command), and what the writer thread then
// pays to store one in a full history of 200 (the oldest let go, the file written whole).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "history/snapshot_keeper.hpp"
#include "nuvra/files/snapshots.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// A program of some 300 lines, different at each run.
std::string program(std::int64_t run) {
  std::string text;
  for (int line = 0; line < 300; ++line) text += "ýaz \"setir " + std::to_string(line) + "\"\n";
  return text + "ýaz " + std::to_string(run) + "\n";
}

const nuvra::files::SnapshotOutcome kRan{nuvra::files::Ending::output, {}, 0, {}, {}};

void BM_SnapshotQueued(benchmark::State& state) {
  const fs::path folder = fresh_folder("nuvra-bench-queued");
  {
    nuvra::host::SnapshotKeeper keeper;
    std::int64_t run = 0;
    const std::string text = program(0);
    for (auto _ : state) keeper.record(folder, {"tab:bench", text, kRan, ++run}, nullptr);
  }  // the keeper writes what is queued before it goes
  fs::remove_all(folder);
}
BENCHMARK(BM_SnapshotQueued)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_SnapshotStoredInAFullHistory(benchmark::State& state) {
  const fs::path folder = fresh_folder("nuvra-bench-stored");
  auto store = nuvra::files::SnapshotStore::open(folder);
  std::int64_t run = 0;
  for (; run < 200; ++run) (void)store.add("tab:bench", program(run), kRan, run);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string text = program(++run);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.add("tab:bench", text, kRan, run));
  }
  state.counters["file_kib"] = static_cast<double>(store.total_bytes()) / 1024;
  fs::remove_all(folder);
}
BENCHMARK(BM_SnapshotStoredInAFullHistory)->Unit(benchmark::kMillisecond);

}  // namespace
