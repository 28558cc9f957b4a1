#pragma once
// Small fixed records shared by the control side and the render step.
#include <array>
#include <cstddef>
#include <cstdint>

namespace vesk_audio {

inline constexpr std::size_t kQuantumFrames = 128;  // the render step mixes in quanta of this many frames
inline constexpr std::size_t kSendSlots = 4;
inline constexpr std::size_t kBusCount = 32;
inline constexpr std::uint8_t kDeviceOutput = 255;  // routing parent of a bus that writes the device output

// One of the 4 send slots a voice or a bus carries.
struct SendSlot {
  bool present = false;
  float gain = 0.0f;
  std::uint8_t bus = 0;
  bool operator==(const SendSlot&) const = default;
};

using SendSlots = std::array<SendSlot, kSendSlots>;

// The order in which the render step processes buses: every bus before the buses it feeds.
struct Routing {
  std::array<std::uint8_t, kBusCount> order{};   // the first `count` entries are processed, the rest 0
  std::array<std::uint8_t, kBusCount> parent{};  // output bus, or kDeviceOutput
  std::uint8_t count = 0;
  bool operator==(const Routing&) const = default;
};

}  // namespace vesk_audio
