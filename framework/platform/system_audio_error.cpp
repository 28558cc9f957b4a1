#include "framework/platform/system_audio_error.h"

#include <cmath>

#include "framework/base/overloaded.h"

namespace vesk_platform {
namespace {

std::string factor_text(float factor) {
  if (std::isnan(factor)) return "NaN";
  return fmt::format("{}", factor);
}

std::string_view operation_name(AudioOperation operation) {
  switch (operation) {
    case AudioOperation::ReadVolume: return "reading the volume";
    case AudioOperation::ReadMute: return "reading mute";
    case AudioOperation::SetVolume: return "setting the volume";
    case AudioOperation::SetMute: break;
  }
  return "setting mute";
}

}  // namespace

SystemAudioError attenuation_failed(std::uint64_t pending, SystemAudioError cause) {
  return {SystemAudioError::AttenuationFailed{pending, std::make_shared<const SystemAudioError>(std::move(cause))}};
}

SystemAudioError restore_failed(std::uint64_t failed, RestoreReport report, SystemAudioError first) {
  return {SystemAudioError::RestoreFailed{failed, report, std::make_shared<const SystemAudioError>(std::move(first))}};
}

SystemAudioError operation_failed(const std::string& id, AudioOperation operation, std::string_view reason) {
  return {SystemAudioError::AudioControl{id, fmt::format("{} failed: {}", operation_name(operation), reason)}};
}

std::string to_string(const SystemAudioError& error) {
  using E = SystemAudioError;
  return std::visit(
      vesk::Overloaded{
          [](const E::Unsupported&) -> std::string {
            return "controlling other applications' audio is not available on this platform";
          },
          [](const E::NoDefaultOutput&) -> std::string { return "there is no default audio output device"; },
          [](const E::AlreadyAttenuating&) -> std::string {
            return "this port already attenuates audio; restore it first";
          },
          [](const E::InvalidLevel& e) { return fmt::format("duck level {} is outside 0.0..=1.0", factor_text(e.factor)); },
          [](const E::TargetGone& e) { return fmt::format("the audio target {} no longer exists", e.id); },
          [](const E::AudioControl& e) { return fmt::format("audio control failed for {}: {}", e.id, e.detail); },
          [](const E::JournalFailed& e) {
            return fmt::format("the recovery journal {} could not be used: {}", e.path, e.detail);
          },
          [](const E::AttenuationFailed& e) {
            return fmt::format("attenuation failed ({}); {} target(s) still await restore", to_string(*e.cause),
                               e.pending);
          },
          [](const E::RestoreFailed& e) {
            return fmt::format("{} audio target(s) could not be restored: {}", e.failed, to_string(*e.first));
          },
      },
      error.value);
}

}  // namespace vesk_platform
