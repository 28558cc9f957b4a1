#pragma once
// The resources the host keeps in every hosted application world, registered under their full type
// names, and the control handles the host shares with hosted applications.
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/base/type_identity.h"

namespace vesk_app {

// The window's viewport as a hosted world reads it: the host's fourth safe-area inset, then the
// first, second and third, then the logical width and height.
struct StageViewport {
  float inset_fourth = 0.0F;
  float inset_first = 0.0F;
  float inset_second = 0.0F;
  float inset_third = 0.0F;
  float width = 0.0F;
  float height = 0.0F;
};

// Compared as floats: NaN differs from everything, itself included, so a viewport holding NaN is
// written again every frame.
bool same_viewport(const StageViewport& a, const StageViewport& b);

// How a window paces its redraws. Mode 2 follows the display; any other mode draws at the fixed
// rate, which the setter keeps a positive finite number so that turning it into a frame interval
// never divides by zero or yields an infinite or NaN duration.
struct RateSettings {
  static constexpr std::uint32_t kFollowDisplay = 2;
  static constexpr float kDefaultRate = 60.0F;

  std::uint32_t mode = kFollowDisplay;
  float parameter = 0.0F;  // compared only in mode 1
  float fixed_rate = kDefaultRate;
  std::uint8_t first_flag = 0;
  std::uint8_t second_flag = 0;
  std::uint16_t extra = 0;

  bool operator==(const RateSettings&) const = default;
};

// False, and nothing changes, for a rate that is not a positive finite number.
bool set_fixed_rate(RateSettings& settings, float frames_per_second);

// The rate settings behind the mutex that guards them.
struct SharedRateSettings {
  std::mutex mutex;
  RateSettings settings;
};

// The three handles a hosted application asks the host through; copies share them.
struct AppControlHandles {
  std::shared_ptr<std::atomic<std::uint8_t>> stop = std::make_shared<std::atomic<std::uint8_t>>(0);
  // 0 counts as 1.0.
  std::shared_ptr<std::atomic<float>> time_scale = std::make_shared<std::atomic<float>>(0.0F);
  std::shared_ptr<SharedRateSettings> rate = std::make_shared<SharedRateSettings>();
};

// The world resource holding clones of the product root's handles.
struct AppControl {
  AppControlHandles handles;
};

// The host's accessibility and environment flags packed into one word: the environment's 32-bit
// value in bits 0 to 31, the reduced-motion byte in bits 32 to 39, the further flag byte in bits
// 40 to 47.
struct Accessibility {
  std::uint64_t packed = 0;

  static Accessibility pack(std::uint32_t value, std::uint8_t reduced_motion, std::uint8_t flag) {
    return Accessibility{static_cast<std::uint64_t>(value) | (static_cast<std::uint64_t>(reduced_motion) << 32) |
                         (static_cast<std::uint64_t>(flag) << 40)};
  }
  // From the default environment: the bit pattern of 1.0f, both flags 0.
  static Accessibility default_value() { return pack(std::bit_cast<std::uint32_t>(1.0F), 0, 0); }

  std::uint32_t value() const { return static_cast<std::uint32_t>(packed & 0xFFFFFFFFU); }
  std::uint8_t reduced_motion() const { return static_cast<std::uint8_t>((packed >> 32) & 0xFF); }
  std::uint8_t flag() const { return static_cast<std::uint8_t>((packed >> 40) & 0xFF); }
  bool operator==(const Accessibility&) const = default;
};

}  // namespace vesk_app

namespace vesk_time {

// The fixed-step clock of a hosted world; the host writes the step into the first field, and each
// world update adds the step to the elapsed seconds and one to the updates counted.
struct Time {
  double fixed_step = 0.0;
  double elapsed = 0.0;
  std::uint64_t ticks = 0;  // stops at the largest value
};

}  // namespace vesk_time

template <>
struct vesk::TypeName<vesk_app::StageViewport> : vesk::NamedAs<"vesk_app::app::viewport::StageViewport"> {};
template <>
struct vesk::TypeName<vesk_app::AppControl> : vesk::NamedAs<"vesk_app::app_loop::control::AppControl"> {};
template <>
struct vesk::TypeName<vesk_app::Accessibility> : vesk::NamedAs<"vesk_app::accessibility::Accessibility"> {};
template <>
struct vesk::TypeName<vesk_time::Time> : vesk::NamedAs<"vesk_time::Time"> {};
