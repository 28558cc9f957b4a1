#pragma once
// Durations and curves named by design token take their values from the theme, so one theme sets
// the pace of the whole interface.
#include <cstdint>

#include "framework/ui/style/motion.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {

// Milliseconds: the theme's value for a token, the number itself otherwise.
std::uint32_t resolve_duration_ms(const MotionDuration& duration, const theme::ThemeFields& theme);
// The theme's curve for a token, the literal curve otherwise.
MotionCurve resolve_curve(const EasingValue& curve, const theme::ThemeFields& theme);

}  // namespace vesk_ui
