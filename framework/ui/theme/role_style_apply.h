#pragma once
// Writing a role style into an element: the role's look becomes plain properties of the element's
// own style, so no reference to the role style outlives the call.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/ui/element/element.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui::theme {

// The default transition under `name` with the given timing.
TransitionSpec make_transition(std::string name, MotionDuration duration, EasingValue curve);

// Writes `role` (named `name`) into `element`'s style for `theme`'s size class; a Flex, Box or
// Grid element takes the role's layout as its kind.
void class_token_style(const RoleStyle& role, const RoleId& name, Element& element, const Theme& theme);

// A class token on an element: the token's style from the current theme when it names one, then
// the token recorded as the element's surface; an unknown token records only that.
void apply_class_token(Element& element, std::string_view token);

// The rounding of inset, tracking and leading: nearest, halves away from zero, NaN 0, saturating.
std::uint32_t round_to_u32(float value);
std::int32_t round_to_i32(float value);

}  // namespace vesk_ui::theme
