/*
 * Advances tweens and spring followers by time steps, and converts timings to and from fixed-size
 * byte arrays. A tween started from a timing gets its duration and curve from the theme once, and
 * stepping then only moves its elapsed time. The byte forms nest: a motion spec holds either a
 * spring, a snap marker or a timing, and a timing is a duration followed by a curve. Each decoder
 * mirrors its encoder's offsets and gives nothing on an unknown tag or enum byte, so both sides
 * have to change together.
 */
#include "framework/ui/motion/tween.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/base/little_endian.h"
#include "framework/base/overloaded.h"
#include "framework/ui/motion/motion_tokens.h"

namespace vesk_ui {

float Tween::value() const {
  // Avoids dividing by zero: a tween without a positive duration is already at its end.
  if (duration <= 0.0f) return to;
  return from + (to - from) * ease(curve, elapsed / duration);
}

float Tween::step(float dt) {
  // After an odd number of alternating cycles the ends are swapped, so from holds the original
  // target. Going from 0 to 1, one cycle leaves from at 1, and a tween marked done rests there
  // either way.
  if (done) return repeat == TweenRepeat::Alternate && cycles % 2 == 1 ? from : to;
  // Time beyond the end is dropped, not carried over: a step of 1.3 on a one-second loop restarts
  // at 0, not at 0.3.
  elapsed = std::min(elapsed + std::max(dt, 0.0f), std::max(duration, 0.0f));
  if (duration > elapsed) return value();
  switch (repeat) {
    case TweenRepeat::Once:
      done = true;
      // Gives the target directly instead of going through the curve, so the end is exact whatever
      // rounding the easing has.
      return to;
    // The swap makes the next cycle start where this one ended; counting and restarting are shared
    // with Loop.
    case TweenRepeat::Alternate: std::swap(from, to); [[fallthrough]];
    case TweenRepeat::Loop:
      if (cycles < std::numeric_limits<std::uint32_t>::max()) ++cycles;
      elapsed = 0.0f;
      break;
  }
  return value();
}

float SpringFollower::step(float dt) {
  // The spring is solved relative to the target. Moving the target therefore only changes the
  // displacement, and the velocity carries over without a jump.
  const SpringState next = spring_step(params, value - target, velocity, dt);
  value = next.x + target;
  velocity = next.v;
  // The bound changes the value and leaves the velocity alone. Unlike std::clamp this stays
  // defined when min is above max, and a NaN value ends up as max because both comparisons are
  // false.
  if (bounded) value = value < min ? min : std::min(max, value);
  // Both limits must hold: a spring crossing its target at speed is close but has not settled.
  if (std::fabs(value - target) < 0.002f && std::fabs(velocity) < 0.02f) {
    value = target;
    velocity = 0.0f;
  }
  return value;
}

namespace {

void put_u32(std::uint8_t* at, std::uint32_t v) { vesk::store_le(at, v); }
// Stores the bit pattern, so a float comes back unchanged, including negative zero.
void put_f32(std::uint8_t* at, float v) { put_u32(at, std::bit_cast<std::uint32_t>(v)); }
std::uint32_t get_u32(const std::uint8_t* at) { return vesk::load_le<std::uint32_t>(at); }
float get_f32(const std::uint8_t* at) { return std::bit_cast<float>(get_u32(at)); }

template <class Enum>
std::optional<Enum> enum_byte(std::uint8_t byte) {
  // Checked before the cast so that no value outside the enum is made. This relies on the
  // enumerators being numbered from 0 without gaps.
  if (byte >= enum_count<Enum>()) return std::nullopt;
  return static_cast<Enum>(byte);
}

void put_spring(std::uint8_t* at, const SpringParams& p) {
  put_f32(at, p.stiffness);
  put_f32(at + 4, p.damping);
  put_f32(at + 8, p.mass);
}
SpringParams get_spring(const std::uint8_t* at) { return {get_f32(at), get_f32(at + 4), get_f32(at + 8)}; }

}  // namespace

std::array<std::uint8_t, kCurveSpecBytes> curve_spec_bytes(const CurveSpec& curve) {
  // Starts at zero so that bytes a curve kind does not use have a fixed value.
  std::array<std::uint8_t, kCurveSpecBytes> out{};
  if (const auto* token = std::get_if<CurveSpec::Token>(&curve.value)) {
    out[0] = kCurveTokenKind;
    out[1] = static_cast<std::uint8_t>(token->value);
    return out;
  }
  const MotionCurve& c = std::get<CurveSpec::Curve>(curve.value).value;
  // The kind byte is the variant index, which makes the order of MotionCurve's alternatives part
  // of the byte form. Reordering them would break the cases in curve_spec_from_bytes.
  out[0] = static_cast<std::uint8_t>(c.value.index());
  std::uint8_t* numbers = out.data() + 2;
  // Linear and Smoothstep have nothing to store and reach the catch-all. A new alternative with
  // data would also compile through it, and its data would be left out.
  std::visit(vesk::Overloaded{
                 [&](const MotionCurve::In& e) { out[1] = static_cast<std::uint8_t>(e.value); },
                 [&](const MotionCurve::Out& e) { out[1] = static_cast<std::uint8_t>(e.value); },
                 [&](const MotionCurve::InOut& e) { out[1] = static_cast<std::uint8_t>(e.value); },
                 [&](const MotionCurve::CubicBezier& b) {
                   put_f32(numbers, b.x1);
                   put_f32(numbers + 4, b.y1);
                   put_f32(numbers + 8, b.x2);
                   put_f32(numbers + 12, b.y2);
                 },
                 [&](const MotionCurve::Steps& s) {
                   out[1] = static_cast<std::uint8_t>(s.position);
                   put_u32(numbers, s.count);
                 },
                 [&](const MotionCurve::Spring& s) { put_spring(numbers, s.value); },
                 [](const auto&) {},
             },
             c.value);
  return out;
}

std::optional<CurveSpec> curve_spec_from_bytes(std::span<const std::uint8_t, kCurveSpecBytes> bytes) {
  const std::uint8_t* numbers = bytes.data() + 2;
  const auto curve = [](MotionCurve c) { return std::optional<CurveSpec>(CurveSpec{CurveSpec::Curve{std::move(c)}}); };
  // Shared by the three kinds that carry an easing family; make wraps the checked family in the
  // right alternative.
  const auto family = [&](auto make) -> std::optional<CurveSpec> {
    const auto f = enum_byte<EasingFamily>(bytes[1]);
    if (!f) return std::nullopt;
    return curve(MotionCurve{make(*f)});
  };
  switch (bytes[0]) {
    case kCurveTokenKind: {
      const auto token = enum_byte<EasingToken>(bytes[1]);
      if (!token) return std::nullopt;
      return CurveSpec{CurveSpec::Token{*token}};
    }
    case 0: return curve(MotionCurve{MotionCurve::Linear{}});
    case 1: return curve(MotionCurve{MotionCurve::Smoothstep{}});
    case 2: return family([](EasingFamily f) { return MotionCurve::In{f}; });
    case 3: return family([](EasingFamily f) { return MotionCurve::Out{f}; });
    case 4: return family([](EasingFamily f) { return MotionCurve::InOut{f}; });
    case 5:
      return curve(MotionCurve{MotionCurve::CubicBezier{get_f32(numbers), get_f32(numbers + 4), get_f32(numbers + 8),
                                                        get_f32(numbers + 12)}});
    case 6: {
      const auto position = enum_byte<StepPosition>(bytes[1]);
      if (!position) return std::nullopt;
      return curve(MotionCurve{MotionCurve::Steps{get_u32(numbers), *position}});
    }
    case 7: return curve(MotionCurve{MotionCurve::Spring{get_spring(numbers)}});
    default: return std::nullopt;
  }
}

std::array<std::uint8_t, kStateMotionBytes> state_motion_bytes(const std::optional<StateMotion>& motion) {
  std::array<std::uint8_t, kStateMotionBytes> out{};
  if (!motion) {
    out[0] = kAbsentMotionTag;
    return out;
  }
  if (const auto* token = std::get_if<DurationSpec::Token>(&motion->duration.value)) {
    out[0] = 0;
    out[1] = static_cast<std::uint8_t>(token->value);
  } else {
    out[0] = 1;
    // 250 ms is written as 1, 0, 250, 0, 0, 0: the tag, an unused token byte, then the
    // little-endian number.
    put_u32(out.data() + 2, std::get<DurationSpec::Ms>(motion->duration.value).value);
  }
  const auto curve = curve_spec_bytes(motion->curve);
  std::copy(curve.begin(), curve.end(), out.begin() + kDurationSpecBytes);
  return out;
}

std::optional<StateMotion> state_motion_from_bytes(std::span<const std::uint8_t, kStateMotionBytes> bytes) {
  StateMotion motion;
  if (bytes[0] == 0) {
    const auto token = enum_byte<DurationToken>(bytes[1]);
    if (!token) return std::nullopt;
    motion.duration.value = DurationSpec::Token{*token};
  } else if (bytes[0] == 1) {
    motion.duration.value = DurationSpec::Ms{get_u32(bytes.data() + 2)};
  } else {
    // The absent tag ends here along with unknown tags, so a caller cannot tell an absent timing
    // from malformed bytes.
    return std::nullopt;
  }
  auto curve = curve_spec_from_bytes(bytes.subspan<kDurationSpecBytes, kCurveSpecBytes>());
  if (!curve) return std::nullopt;
  motion.curve = std::move(*curve);
  return motion;
}

std::array<std::uint8_t, kStateMotionBytes> motion_spec_bytes(const MotionSpec& spec) {
  return std::visit(vesk::Overloaded{
                        [](const StateMotion& motion) { return state_motion_bytes(motion); },
                        [](const MotionSpec::Spring& spring) {
                          std::array<std::uint8_t, kStateMotionBytes> out{};
                          out[0] = kSpringSpecTag;
                          // The spring's 12 bytes follow the tag directly, at 1 to 12, and do not
                          // line up with the duration and curve layout.
                          put_spring(out.data() + 1, spring.params);
                          return out;
                        },
                        [](const MotionSpec::Snap&) {
                          std::array<std::uint8_t, kStateMotionBytes> out{};
                          out[0] = kSnapSpecTag;
                          return out;
                        },
                    },
                    spec.value);
}

std::optional<MotionSpec> motion_spec_from_bytes(std::span<const std::uint8_t, kStateMotionBytes> bytes) {
  // Has to come before the timing decoder, which reads the same tag value 2 as an absent timing
  // and would give nothing.
  if (bytes[0] == kSpringSpecTag) return MotionSpec{MotionSpec::Spring{get_spring(bytes.data() + 1)}};
  if (bytes[0] == kSnapSpecTag) return MotionSpec{MotionSpec::Snap{}};
  auto motion = state_motion_from_bytes(bytes);
  if (!motion) return std::nullopt;
  return MotionSpec{std::move(*motion)};
}

Tween start_tween(const StateMotion& motion, const theme::ThemeFields& theme, float from, float to) {
  Tween tween;
  // Negative durations become 0 here, which lets the exact comparison with 0 below mark them done
  // as well.
  tween.duration = std::max(static_cast<float>(resolve_duration_ms(motion.duration, theme)) / 1000.0f, 0.0f);
  tween.curve = resolve_curve(motion.curve, theme);
  tween.from = from;
  tween.to = to;
  tween.done = tween.duration == 0.0f;
  return tween;
}

}  // namespace vesk_ui
