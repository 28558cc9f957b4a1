/*
 * Checks a host's answer about the device identity and either publishes it or schedules another
 * try. An answer is written to JSON and read back, its id is parsed and formatted again, and blank
 * or missing fields are settled. The job handler turns each kind of failure into one warning and a
 * longer wait. The caller owns the retry state and the published fields and passes the same ones
 * in again.
 */
#include "framework/identity/device_identity.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "framework/base/white_space.h"
#include "framework/identity/type_id.h"
#include "framework/base/diagnostics.h"

namespace vesk_identity {

namespace wire {

DeviceIdentity from_host(const Id128& device_id, std::optional<std::string> legacy, std::string platform,
                         std::string storage) {
  return {format_type_id(kDevicePrefix, device_id), std::move(legacy), std::move(platform), std::move(storage)};
}

std::expected<DeviceIdentity, vesk_platform::PortError> read_device_identity(std::string_view json) {
  auto record = vesk_json::record_from_text<DeviceIdentity>(json);
  if (!record) {
    return std::unexpected(
        vesk_platform::malformed_message_from_json(vesk_platform::Capability::device_identity, record.error()));
  }
  return std::move(*record);
}

}  // namespace wire

void warn_on_stderr(std::string_view message) {
  vesk::diagnostic(fmt::format("vesk: {}", message));
}

namespace {

vesk_platform::PortError malformed(std::string_view detail) {
  return vesk_platform::malformed_message_from_str(vesk_platform::Capability::device_identity, detail);
}

// The accepted fields, or why the answer is refused.
std::expected<DeviceIdentityFields, vesk_platform::PortError> accept(const wire::DeviceIdentity& answer) {
  // Through the port's JSON form, so every answer meets the same reading rules.
  auto read = wire::read_device_identity(vesk_json::write_compact(answer));
  if (!read) return std::unexpected(read.error());
  // Trimmed before the comparison with the canonical form below, so that blanks around a canonical
  // id do not make it look like a legacy one.
  const std::string_view device_id = vesk::trim_white_space(read->device_id);
  if (device_id.empty()) return std::unexpected(malformed("empty device_id"));
  auto parsed = parse_type_id(kDevicePrefix, device_id);
  if (!parsed) return std::unexpected(malformed(to_string(parsed.error())));

  DeviceIdentityFields fields;
  // Formatted from the parsed bytes, so an id that came as a UUID is published in the typed form.
  fields.device_id = format_type_id(kDevicePrefix, *parsed);
  // A legacy id that is present but blank still takes this branch: none is published, even when
  // the device id was a UUID.
  if (read->legacy_device_id) {
    const std::string_view legacy = vesk::trim_white_space(*read->legacy_device_id);
    if (!legacy.empty()) fields.legacy_device_id = std::string(legacy);
  } else if (device_id != fields.device_id) {
    fields.legacy_device_id = std::string(device_id);
  }
  const std::string_view platform = vesk::trim_white_space(read->platform_id);
  fields.platform = platform.empty() ? std::string("web") : std::string(platform);
  // Unlike the other fields, storage is passed on with its blanks.
  fields.storage = read->storage;
  return fields;
}

}  // namespace

void handle_device_identity_job(IdentityRetry& retry, DeviceIdentityFields& fields, DeviceIdentityAnswer answer,
                                const WarningSink& warn) {
  std::string reason;
  if (auto* record = std::get_if<wire::DeviceIdentity>(&answer)) {
    auto accepted = accept(*record);
    if (accepted) {
      // The fields are replaced only after the whole answer was accepted, so a refusal cannot
      // leave them half changed.
      fields = std::move(*accepted);
      retry.done = true;
      return;
    }
    reason = vesk_platform::to_string(accepted.error());
  } else if (auto* error = std::get_if<vesk_platform::PortError>(&answer)) {
    reason = vesk_platform::to_string(*error);
  } else {
    reason = std::get<IdentityStoreFailure>(answer).text;
  }
  warn("no device identity: " + reason);
  // The wait doubles from the first to the longest. With backoff at 0 the first failure waits 1/60
  // s and leaves 2/60 for the next; the ninth waits 256/60, and the cap holds it there.
  retry.wait = std::max(retry.backoff, kIdentityFirstWait);
  retry.backoff = std::min(2 * retry.wait, kIdentityLongestWait);
}

}  // namespace vesk_identity
