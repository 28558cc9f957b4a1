#pragma once
// The two small enumerations that the feed, the state files and the configuration share.
#include <array>
#include <cstdint>

#include "framework/json/record.h"

namespace vesk_update {

// When a staged release is installed. Read also as a one-key object with a null value.
enum class InstallPolicy : std::uint8_t {
  Quit,  // while the application exits
  Idle,  // once nothing is shown, nothing is held and the user has been idle long enough
  Now,   // as soon as no activity hold is taken
};

// What a downloaded artifact is.
enum class ArtifactKind : std::uint8_t {
  bundle,  // an update package, rebuilt into a bundle folder
  msi,     // an installer file, stored unchanged
};

}  // namespace vesk_update

template <>
struct vesk_json::JsonEnum<vesk_update::InstallPolicy> {
  static constexpr std::array names = {
      vesk_json::EnumName{vesk_update::InstallPolicy::Quit, "Quit"},
      vesk_json::EnumName{vesk_update::InstallPolicy::Idle, "Idle"},
      vesk_json::EnumName{vesk_update::InstallPolicy::Now, "Now"},
  };
};

template <>
struct vesk_json::JsonEnum<vesk_update::ArtifactKind> {
  static constexpr std::array names = {
      vesk_json::EnumName{vesk_update::ArtifactKind::bundle, "bundle"},
      vesk_json::EnumName{vesk_update::ArtifactKind::msi, "msi"},
  };
};
