#include "bridge/page_bridge.hpp"

#include "nuvra/core/json.hpp"

namespace nuvra::host::bridge {
namespace {

const std::string kMalformed = "malformed command call";

std::string dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::expected<PageMessage, std::string> read_message(std::string_view text) {
  if (json_nested_deeper_than(text, kMaxMessageDepth)) return std::unexpected(kMalformed);
  const Json request = Json::parse(text, nullptr, false);
  if (!request.is_object()) return std::unexpected(kMalformed);
  if (request.contains("shell")) {
    if (request["shell"] == "destroy_window") return ShellRequest::DestroyWindow;
    if (request["shell"] == "acknowledge_close") return ShellRequest::AcknowledgeClose;
    if (request["shell"] == "zoom") {
      const Json& level = request.contains("level") ? request["level"] : Json();
      if (!level.is_number() || !(level >= kMinZoom && level <= kMaxZoom))
        return std::unexpected(std::string("zoom level out of range"));
      return ZoomRequest{level.get<double>()};
    }
    return std::unexpected(std::string("unknown shell request"));
  }
  if (!request.contains("command") || !request["command"].is_string())
    return std::unexpected(kMalformed);
  return CommandCall{request["command"].get<std::string>(),
                     request.contains("args") ? request["args"] : Json::object()};
}

std::string answer_text(const CommandResult& result) {
  Json reply = Json::object();
  if (result) {
    reply["value"] = *result;
  } else {
    reply["error"] = result.error();
  }
  return dump(reply);
}

std::string event_script(std::string_view event, const Json& payload) {
  return "window.__nuvraDispatch(" + dump(Json(std::string(event))) + "," + dump(payload) + ")";
}

void PageBridge::receive(std::string_view message, Answer answer) {
  auto read = read_message(message);
  if (!read) {
    answer(answer_text(std::unexpected(read.error())));
  } else if (const auto* request = std::get_if<ShellRequest>(&*read)) {
    answer(answer_text(Json(nullptr)));
    shell_(*request);
  } else if (const auto* zoom = std::get_if<ZoomRequest>(&*read)) {
    answer(answer_text(Json(nullptr)));
    if (zoom_) zoom_(zoom->level);
  } else {
    auto& call = std::get<CommandCall>(*read);
    commands_.dispatch(
        call.name, call.args,
        [answer = std::move(answer)](const CommandResult& result) { answer(answer_text(result)); });
  }
}

bool PageEvents::emit(const std::string& event, const Json& payload) {
  if (!attached_) return false;
  post_([this, script = event_script(event, payload)] {
    if (attached_) evaluate_(script);
  });
  return true;
}

}  // namespace nuvra::host::bridge
