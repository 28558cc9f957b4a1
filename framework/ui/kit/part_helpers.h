#pragma once
// Small helpers the kit's control builders share.
#include <cstdint>

#include "framework/ui/style/enums.h"

namespace vesk_ui::kit {

constexpr std::uint8_t role_byte(SemanticRole role) { return static_cast<std::uint8_t>(role); }

constexpr CheckedState checked_state(bool checked) { return checked ? CheckedState::True : CheckedState::False; }

}  // namespace vesk_ui::kit
