#pragma once
// How a fetch's outcome crosses back to hosted UI code: a response or a failure, written as a
// JSON object with its keys in ascending byte order and read back by the readers external host
// adapters use, so that both sides see exactly one shape.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/host_services/completion.h"
#include "framework/host_services/jobs.h"
#include "framework/host_services/net_failure.h"
#include "framework/json/json.h"

namespace vesk_host_services {

// "id" and "status" are required; "headers" ([[name, value], ...]) and "body" (bytes) default to empty.
struct WireResponse {
  std::uint64_t id = 0;
  std::uint16_t status = 0;
  std::vector<HttpHeader> headers;
  std::vector<std::uint8_t> body;
  bool operator==(const WireResponse&) const = default;
};

// "id" and "error" (a kind word) are required; "message" defaults to empty. A word outside the
// table reads as a protocol failure whose message is "message", or the word when that is empty.
struct WireFailure {
  std::uint64_t id = 0;
  NetFailure failure;
  bool operator==(const WireFailure&) const = default;
};

using HttpResult = std::variant<WireResponse, WireFailure>;

std::string write_wire_response(std::uint64_t id, const NetResponse& response);
std::string write_wire_failure(std::uint64_t id, const NetFailure& failure);

std::expected<WireResponse, vesk_json::JsonError> read_wire_response(std::string_view text);
std::expected<WireFailure, vesk_json::JsonError> read_wire_failure(std::string_view text);

}  // namespace vesk_host_services

template <>
struct vesk_json::JsonRecord<vesk_host_services::WireResponse> {
  using R = vesk_host_services::WireResponse;
  static constexpr std::string_view name = "WireResponse";
  static constexpr auto fields = std::tuple{required("id", &R::id), required("status", &R::status),
                                            defaulted("headers", &R::headers), defaulted("body", &R::body)};
};
