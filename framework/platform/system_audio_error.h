#pragma once
// Why other applications' audio could not be lowered or put back.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "framework/platform/system_audio.h"

namespace vesk_platform {

struct SystemAudioError {
  struct Unsupported {};
  struct NoDefaultOutput {};
  struct AlreadyAttenuating {};
  struct InvalidLevel {
    float factor = 0.0f;
  };
  struct TargetGone {
    std::string id;
  };
  struct AudioControl {
    std::string id;
    std::string detail;
  };
  struct JournalFailed {
    std::string path;
    std::string detail;
  };
  struct AttenuationFailed {
    std::uint64_t pending = 0;
    std::shared_ptr<const SystemAudioError> cause;
  };
  struct RestoreFailed {
    std::uint64_t failed = 0;
    RestoreReport report;
    std::shared_ptr<const SystemAudioError> first;
  };

  // The tag is the position.
  std::variant<Unsupported, NoDefaultOutput, AlreadyAttenuating, InvalidLevel, TargetGone, AudioControl,
               JournalFailed, AttenuationFailed, RestoreFailed>
      value;

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
};

SystemAudioError attenuation_failed(std::uint64_t pending, SystemAudioError cause);
SystemAudioError restore_failed(std::uint64_t failed, RestoreReport report, SystemAudioError first);

// The device operations whose failures a control reports.
enum class AudioOperation : std::uint8_t { ReadVolume, ReadMute, SetVolume, SetMute };

// AudioControl for `id` with the detail "<operation> failed: <reason>" ("setting the volume
// failed: ...").
SystemAudioError operation_failed(const std::string& id, AudioOperation operation, std::string_view reason);

// The exact display texts; a NaN factor reads "NaN".
std::string to_string(const SystemAudioError& error);

}  // namespace vesk_platform

template <>
struct fmt::formatter<vesk_platform::SystemAudioError> : fmt::formatter<std::string_view> {
  auto format(const vesk_platform::SystemAudioError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_platform::to_string(e), ctx);
  }
};
