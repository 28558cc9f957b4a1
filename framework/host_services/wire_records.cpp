/*
 * Turns fetch outcomes into compact JSON and back. Writers fill a flat record, convert it to a
 * tree and print that, which gives the sorted keys; readers parse into a record. A failure passes
 * through a private record with the kind as a plain word, so that an unknown word can still be
 * parsed and then mapped.
 */
#include "framework/host_services/wire_records.h"

#include <utility>

namespace vesk_host_services {

namespace {

struct WireFailureFields {
  std::uint64_t id = 0;
  std::string error;
  std::string message;
};

std::string compact(const vesk_json::JsonValue& tree) {
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.value(tree);  // a tree writes its keys in ascending byte order
  return out.take();
}

}  // namespace

}  // namespace vesk_host_services

// A specialization must stand in a namespace that encloses the template's own, and before the
// first use that needs it, so the namespace is closed above and reopened below.
template <>
struct vesk_json::JsonRecord<vesk_host_services::WireFailureFields> {
  using R = vesk_host_services::WireFailureFields;
  static constexpr std::string_view name = "WireFailure";
  static constexpr auto fields =
      std::tuple{required("id", &R::id), required("error", &R::error), defaulted("message", &R::message)};
};

namespace vesk_host_services {

std::string write_wire_response(std::uint64_t id, const NetResponse& response) {
  const WireResponse wire{id, response.status, response.headers, response.body};
  return compact(vesk_json::to_tree(wire));
}

std::string write_wire_failure(std::uint64_t id, const NetFailure& failure) {
  // The reader ignores a message on other kinds, so none is written for them.
  const std::string message = failure.kind == NetFailureKind::protocol ? failure.message : std::string();
  const WireFailureFields wire{id, std::string(net_failure_word(failure.kind)), message};
  return compact(vesk_json::to_tree(wire));
}

std::expected<WireResponse, vesk_json::JsonError> read_wire_response(std::string_view text) {
  return vesk_json::record_from_text<WireResponse>(text);
}

std::expected<WireFailure, vesk_json::JsonError> read_wire_failure(std::string_view text) {
  auto fields = vesk_json::record_from_text<WireFailureFields>(text);
  // Malformed JSON or a missing required key ends here; an unknown word does not, as it is still a
  // valid string.
  if (!fields) return std::unexpected(fields.error());
  const auto kind = net_failure_kind(fields->error);
  if (!kind) {
    return WireFailure{fields->id, NetFailure::protocol(fields->message.empty() ? fields->error : fields->message)};
  }
  const std::string message = *kind == NetFailureKind::protocol ? std::move(fields->message) : std::string();
  return WireFailure{fields->id, NetFailure{*kind, message}};
}

}  // namespace vesk_host_services
