#pragma once
// The device identity a hosted application reads from its host: the host's answer is put through
// the port's JSON form, checked, made canonical ("dev_" and 26 characters) and published; a failure
// is logged and asked for again after a growing pause.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/identity/id128.h"
#include "framework/json/record.h"
#include "framework/platform/port_error.h"

namespace vesk_identity {

// The identity record as it crosses the host port. (The device-id store keeps a record of its own,
// with other required fields; this one is only the wire form.)
namespace wire {

struct DeviceIdentity {
  std::string device_id;                        // required
  std::optional<std::string> legacy_device_id;  // absent or null: none
  std::string platform_id;                      // absent: empty
  std::string storage;                          // absent: empty
  bool operator==(const DeviceIdentity&) const = default;
};

// The host's record with its identifier written in the typed form.
DeviceIdentity from_host(const Id128& device_id, std::optional<std::string> legacy, std::string platform,
                         std::string storage);

// Reads the port's JSON text: unknown keys are ignored, a repeated key or a missing `device_id`
// is a malformed message of the `device_identity` port.
std::expected<DeviceIdentity, vesk_platform::PortError> read_device_identity(std::string_view json);

}  // namespace wire

// What the host services publish of the identity; each accepted answer replaces all four.
struct DeviceIdentityFields {
  std::string device_id;  // canonical: "dev_" and 26 characters
  std::string platform;
  std::string storage;
  std::optional<std::string> legacy_device_id;
  bool operator==(const DeviceIdentityFields&) const = default;
};

// The dispatcher's state of the identity request; times in seconds.
struct IdentityRetry {
  double wait = 0;
  double backoff = 0;
  bool done = false;
};

inline constexpr double kIdentityFirstWait = 1.0 / 60.0;
inline constexpr double kIdentityLongestWait = 256.0 / 60.0;

// The error text of the device-id store, printed as it is.
struct IdentityStoreFailure {
  std::string text;
};

using DeviceIdentityAnswer = std::variant<wire::DeviceIdentity, vesk_platform::PortError, IdentityStoreFailure>;

// Writes one warning line (the default: "vesk: " and the message on standard error).
using WarningSink = std::function<void(std::string_view message)>;
void warn_on_stderr(std::string_view message);

// Publishes an accepted identity into `fields` and sets `done`; on a failure prints
// "no device identity: <reason>" and sets the next wait, leaving `fields` as they were.
void handle_device_identity_job(IdentityRetry& retry, DeviceIdentityFields& fields, DeviceIdentityAnswer answer,
                                const WarningSink& warn = warn_on_stderr);

}  // namespace vesk_identity

// Keys in alphabetical order, which is the order of the written object.
template <>
struct vesk_json::JsonRecord<vesk_identity::wire::DeviceIdentity> {
  using R = vesk_identity::wire::DeviceIdentity;
  static constexpr std::string_view name = "DeviceIdentity";
  static constexpr auto fields = std::tuple{
      vesk_json::required("device_id", &R::device_id),
      vesk_json::optional("legacy_device_id", &R::legacy_device_id),
      vesk_json::defaulted("platform_id", &R::platform_id),
      vesk_json::defaulted("storage", &R::storage),
  };
};
