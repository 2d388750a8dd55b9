// The updater's one way to the network: HTTPS GET requests to the update origin, with the peer
// and its name verified, no redirects, no compression, no resumption.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "updates/updater_config.hpp"

namespace nuvra::host::updates {

struct HttpReader {
  // Once the response's headers are in (a success status), with its stated length if any.
  // An error text stops the request with that text.
  std::function<std::expected<void, std::string>(std::optional<std::uint64_t> content_length)>
      on_headers;
  // Each piece of the body, at most 65,536 bytes; false stops the request early as a success.
  std::function<std::expected<bool, std::string>(std::span<const std::uint8_t> piece)> on_piece;
};

// Requests the origin followed by `path`. Failures are the HTTP client's own text, the reader's
// text, or "The requested URL returned error: N" for a status outside 200-299.
std::expected<void, std::string> http_get(const UpdaterConfig& config, const std::string& path,
                                          std::chrono::seconds timeout, const HttpReader& reader);

}  // namespace nuvra::host::updates
