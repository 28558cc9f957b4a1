#pragma once
// The host's answers as they cross back: every port result is a receipt object that is written,
// then decoded for the port's capability, so adapters on other platforms return the same text.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/json/json.h"
#include "framework/platform/port_error.h"

namespace vesk_host_services {

struct HostDrainReceipt {
  std::string status;  // required; which words a port accepts is the port's business
  std::optional<std::string> url;
  std::optional<std::string> reason;
  std::optional<bool> success;
  std::optional<std::string> kind;
  std::optional<std::string> policy_id;
  bool operator==(const HostDrainReceipt&) const = default;
};

struct Receipt {
  std::string status;
  bool operator==(const Receipt&) const = default;
};

// The purpose a consent receipt's "kind" names; values 0 to 4.
enum class ConsentKind : std::uint8_t { Policy, Tracking, AgeGate, Analytics, Diagnostics };

// The device identity record handed to the identity handler; ids in their typed text form.
struct Seed {
  std::string device_id;
  std::string storage;
  std::string platform_id;
  std::optional<std::string> legacy_device_id;
  bool operator==(const Seed&) const = default;
};

// The receipt in `text`, or `Malformed` of `capability`: "missing status" when the status is
// absent (or null), else the JSON reader's error text.
std::expected<HostDrainReceipt, vesk_platform::PortError> decode_host_receipt(vesk_platform::Capability capability,
                                                                              std::string_view text);

// The receipt's reason, or its status word when it has none.
std::string receipt_reason(const HostDrainReceipt& receipt);

// Compact JSON with the present keys in ascending byte order, as the host writes receipts.
std::string write_host_receipt(const HostDrainReceipt& receipt);

// A bare word naming a consent purpose exactly; else the unknown-variant error.
std::expected<ConsentKind, vesk_json::JsonError> parse_consent_kind(std::string_view word);

}  // namespace vesk_host_services

template <>
struct vesk_json::JsonEnum<vesk_host_services::ConsentKind> {
  using K = vesk_host_services::ConsentKind;
  static constexpr std::array names = {
      EnumName{K::Policy, "Policy"},       EnumName{K::Tracking, "Tracking"},
      EnumName{K::AgeGate, "AgeGate"},     EnumName{K::Analytics, "Analytics"},
      EnumName{K::Diagnostics, "Diagnostics"},
  };
};

template <>
struct vesk_json::JsonRecord<vesk_host_services::Receipt> {
  using R = vesk_host_services::Receipt;
  static constexpr std::string_view name = "Receipt";
  static constexpr auto fields = std::tuple{required("status", &R::status)};
};

template <>
struct vesk_json::JsonRecord<vesk_host_services::Seed> {
  using R = vesk_host_services::Seed;
  static constexpr std::string_view name = "Seed";
  static constexpr auto fields = std::tuple{required("device_id", &R::device_id), required("storage", &R::storage),
                                            required("platform_id", &R::platform_id),
                                            optional("legacy_device_id", &R::legacy_device_id)};
};
