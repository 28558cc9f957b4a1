/*
 * Turns a duration or curve setting into a concrete value: a literal passes through untouched,
 * while a token is looked up in the theme given with the call.
 */
#include "framework/ui/motion/motion_tokens.h"

#include <variant>

namespace vesk_ui {

std::uint32_t resolve_duration_ms(const MotionDuration& duration, const theme::ThemeFields& theme) {
  // A literal 120 gives 120 under every theme, zero included.
  if (const auto* ms = std::get_if<MotionDuration::Ms>(&duration.value)) return ms->value;
  switch (std::get<MotionDuration::Token>(duration.value).value) {
    case DurationToken::Instant: return theme.duration_instant;
    case DurationToken::Fast: return theme.duration_fast;
    case DurationToken::Normal: return theme.duration_normal;
    case DurationToken::Slow: return theme.duration_slow;
    case DurationToken::Deliberate: return theme.duration_deliberate;
  }
  // Reached when the token matches no case, so the caller still gets a usable duration.
  return theme.duration_normal;
}

MotionCurve resolve_curve(const EasingValue& curve, const theme::ThemeFields& theme) {
  if (const auto* literal = std::get_if<EasingValue::Curve>(&curve.value)) return literal->value;
  switch (std::get<EasingValue::Token>(curve.value).value) {
    case EasingToken::Standard: return theme.curve_standard;
    case EasingToken::Enter: return theme.curve_enter;
    case EasingToken::Exit: return theme.curve_exit;
    case EasingToken::Emphasized: return theme.curve_emphasized;
  }
  // Likewise, an unmatched easing token falls back to the standard curve.
  return theme.curve_standard;
}

}  // namespace vesk_ui
