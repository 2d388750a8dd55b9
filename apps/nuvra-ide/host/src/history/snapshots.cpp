#include "history/snapshots.hpp"

#include <algorithm>
#include <chrono>

#include "commands/arguments.hpp"

namespace nuvra::host::history {

std::optional<SnapshotFor> snapshot_for(const std::string& command, const Json& args) {
  const Arguments read(command, args);
  auto tab = read.optional_text("tab");
  if (!tab) return std::nullopt;
  return SnapshotFor{std::move(*tab), read.optional_text("fileId")};
}

files::SnapshotOutcome outcome_of(const RunResult& result) {
  files::SnapshotOutcome outcome;
  if (result.cancelled) {
    outcome.ending = files::Ending::stopped;
  } else if (!result.diagnostics.empty()) {
    const Diagnostic& diagnostic = result.diagnostics.front();
    // The IDE's budgets; every other code is the program's own error.
    static const std::pair<const char*, const char*> kBudgets[] = {
        {"E301", "time"}, {"E302", "output"}, {"E304", "drawing"}, {"E305", "instructions"}};
    for (const auto& [code, budget] : kBudgets) {
      if (diagnostic.code == code) outcome.budget = budget;
    }
    outcome.ending = outcome.budget.empty() ? files::Ending::diagnostic : files::Ending::budget;
    outcome.code = diagnostic.code;
    outcome.line = diagnostic.line;
  } else {
    const bool shown = !result.output.empty() || result.graphics_svg.has_value();
    outcome.ending = shown ? files::Ending::output : files::Ending::finished;
  }
  return outcome;
}

std::string owner_of(AppState& state, const SnapshotFor& tab) {
  if (tab.file_id) {
    if (auto documents = lock_member(state.documents)) {
      const auto found = (*documents)->entries.find(*tab.file_id);
      if (found != (*documents)->entries.end()) return files::owner_of_path(found->second.path);
    }
  }
  return files::owner_of_tab(tab.tab);
}

files::SnapshotOutcome outcome_of(const std::vector<CheckVerdict>& verdicts, bool passed) {
  const auto unfinished = std::ranges::find_if(verdicts, [](const CheckVerdict& verdict) {
    return verdict.run.result.cancelled || !verdict.run.result.diagnostics.empty();
  });
  files::SnapshotOutcome outcome;
  if (unfinished != verdicts.end()) {
    outcome = outcome_of(unfinished->run.result);
  } else if (!verdicts.empty()) {
    outcome = outcome_of(verdicts.front().run.result);
  }
  outcome.checks_passed = passed;
  return outcome;
}

namespace {

std::filesystem::path data_dir(AppState& state) {
  auto folder = lock_member(state.data_dir);
  return folder ? **folder : std::filesystem::path();
}

SnapshotKeeper::SetAside told_to(EventSink& events) {
  return [&events](const std::vector<std::filesystem::path>& paths) {
    Json list = Json::array();
    for (const auto& path : paths) list.push_back(path.string());
    events.emit("nuvra-snapshots-set-aside", {{"paths", std::move(list)}});
  };
}

}  // namespace

void record(HostContext& host, const SnapshotFor& tab, std::string text,
            const files::SnapshotOutcome& outcome) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  host.state.snapshots.record(data_dir(host.state),
                              {owner_of(host.state, tab), std::move(text), outcome, now},
                              told_to(host.events));
}

void read(HostContext& host, const std::function<void(const files::SnapshotStore&)>& read) {
  host.state.snapshots.read(data_dir(host.state), told_to(host.events), read);
}

}  // namespace nuvra::host::history
