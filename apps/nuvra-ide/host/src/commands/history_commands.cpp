// A tab's snapshots, as its history view shows them: the list, oldest first, and the text of one.
#include "commands/arguments.hpp"
#include "commands/command_table.hpp"
#include "history/snapshots.hpp"

namespace nuvra::host {
namespace {

Json to_json(const files::Snapshot& snapshot) {
  const files::SnapshotOutcome& outcome = snapshot.outcome;
  return {{"id", snapshot.id},
          {"at", snapshot.at_ms},
          {"ending", files::name_of(outcome.ending)},
          {"code", outcome.code},
          {"line", outcome.line},
          {"budget", outcome.budget},
          {"checks", outcome.checks_passed ? Json(*outcome.checks_passed) : Json(nullptr)},
          {"bytes", snapshot.text_bytes}};
}

history::SnapshotFor tab_of(const std::string& command, const Json& args) {
  const Arguments read(command, args);
  return {read.text("tab"), read.optional_text("fileId")};
}

}  // namespace

void CommandTable::add_history_commands() {
  add("list_snapshots", Runs::OnWorker, [](HostContext& host, const Json& args) -> CommandResult {
    const std::string owner = history::owner_of(host.state, tab_of("list_snapshots", args));
    Json list = Json::array();
    history::read(host, [&](const files::SnapshotStore& store) {
      for (const files::Snapshot& snapshot : store.list(owner)) list.push_back(to_json(snapshot));
    });
    return list;
  });

  add("snapshot_text", Runs::OnWorker, [](HostContext& host, const Json& args) -> CommandResult {
    const std::uint64_t id = Arguments("snapshot_text", args).unsigned_integer("id");
    const std::string owner = history::owner_of(host.state, tab_of("snapshot_text", args));
    std::optional<std::string> text;
    history::read(host, [&](const files::SnapshotStore& store) { text = store.text(owner, id); });
    if (!text) return std::unexpected(history::kNoSnapshot);
    return Json(std::move(*text));
  });
}

}  // namespace nuvra::host
