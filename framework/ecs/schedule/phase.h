#pragma once
// The five phases a host steps a world through: the per-frame update steps Input, Fixed and Late,
// the UI host steps Render and Service. Messages name a phase by its display name.
#include <cstdint>
#include <string_view>

namespace vesk_ecs {

enum class Phase : std::uint8_t { Input = 0, Fixed = 1, Late = 2, Render = 3, Service = 4 };

inline constexpr std::uint8_t kPhaseCount = 5;

// "Input", "Fixed", "Late", "Render", "Service".
std::string_view phase_name(Phase phase);

}  // namespace vesk_ecs
