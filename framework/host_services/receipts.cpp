#include "framework/host_services/receipts.h"

#include <utility>

namespace vesk_host_services {

namespace {

// As read: the status is checked afterwards, so that its absence gets the receipt's own detail.
struct ReceiptFields {
  std::optional<std::string> status;
  std::optional<std::string> url;
  std::optional<std::string> reason;
  std::optional<bool> success;
  std::optional<std::string> kind;
  std::optional<std::string> policy_id;
};

}  // namespace

}  // namespace vesk_host_services

template <>
struct vesk_json::JsonRecord<vesk_host_services::ReceiptFields> {
  using R = vesk_host_services::ReceiptFields;
  static constexpr std::string_view name = "HostDrainReceipt";
  static constexpr auto fields = std::tuple{optional("status", &R::status), optional("url", &R::url),
                                            optional("reason", &R::reason), optional("success", &R::success),
                                            optional("kind", &R::kind), optional("policy_id", &R::policy_id)};
};

namespace vesk_host_services {

std::expected<HostDrainReceipt, vesk_platform::PortError> decode_host_receipt(vesk_platform::Capability capability,
                                                                              std::string_view text) {
  auto fields = vesk_json::record_from_text<ReceiptFields>(text);
  if (!fields) return std::unexpected(vesk_platform::malformed_message_from_json(capability, fields.error()));
  if (!fields->status) return std::unexpected(vesk_platform::malformed_message_from_str(capability, "missing status"));
  return HostDrainReceipt{std::move(*fields->status), std::move(fields->url),  std::move(fields->reason),
                          fields->success,            std::move(fields->kind), std::move(fields->policy_id)};
}

std::string receipt_reason(const HostDrainReceipt& receipt) { return receipt.reason.value_or(receipt.status); }

std::string write_host_receipt(const HostDrainReceipt& receipt) {
  vesk_json::JsonValue object = vesk_json::JsonValue::object();
  object.insert_or_assign("status", receipt.status);
  if (receipt.url) object.insert_or_assign("url", *receipt.url);
  if (receipt.reason) object.insert_or_assign("reason", *receipt.reason);
  if (receipt.success) object.insert_or_assign("success", *receipt.success);
  if (receipt.kind) object.insert_or_assign("kind", *receipt.kind);
  if (receipt.policy_id) object.insert_or_assign("policy_id", *receipt.policy_id);
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.value(object);  // a tree writes its keys in ascending byte order
  return out.take();
}

std::expected<ConsentKind, vesk_json::JsonError> parse_consent_kind(std::string_view word) {
  return vesk_json::enum_from_name<ConsentKind>(word);
}

}  // namespace vesk_host_services
