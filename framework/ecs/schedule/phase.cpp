/*
 * Maps each phase to its display name through a table indexed by the enumerator's value, so table
 * order must follow the enum.
 */
#include "framework/ecs/schedule/phase.h"

#include <array>

#include "framework/base/standard_failures.h"

namespace vesk_ecs {

std::string_view phase_name(Phase phase) {
  static constexpr std::array<std::string_view, kPhaseCount> kNames{"Input", "Fixed", "Late", "Render", "Service"};
  const auto index = static_cast<std::size_t>(phase);
  vesk::check_index(index, kNames.size());
  return kNames[index];
}

}  // namespace vesk_ecs
