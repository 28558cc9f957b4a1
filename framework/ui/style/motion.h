#pragma once
// Motion timing values and the transition (keyframe) spec that styles carry. The motion system and
// the surface-state progress give them their effect; here they are plain values.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/ui/style/enums.h"
#include "framework/ui/style/record_shape.h"

namespace vesk_ui {

struct MotionDuration {
  VESK_UI_CHOICE;
  using Token = OneField<"Token", DurationToken>;
  using Ms = OneField<"Ms", std::uint32_t>;
  std::variant<Token, Ms> value;
  bool operator==(const MotionDuration&) const = default;
};

struct SpringParams {
  VESK_UI_NAMED(SpringParams);
  float stiffness = 0.0f;
  float damping = 0.0f;
  float mass = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("stiffness", stiffness);
    f("damping", damping);
    f("mass", mass);
  }
  bool operator==(const SpringParams&) const = default;
};

struct MotionCurve {
  VESK_UI_CHOICE;
  VESK_UI_UNIT(Linear);
  VESK_UI_UNIT(Smoothstep);
  using In = OneField<"In", EasingFamily>;
  using Out = OneField<"Out", EasingFamily>;
  using InOut = OneField<"InOut", EasingFamily>;
  struct CubicBezier {
    VESK_UI_NAMED(CubicBezier);
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    template <class F>
    void fields(F& f) const {
      f("x1", x1);
      f("y1", y1);
      f("x2", x2);
      f("y2", y2);
    }
    bool operator==(const CubicBezier&) const = default;
  };
  struct Steps {
    VESK_UI_NAMED(Steps);
    std::uint32_t count = 0;
    StepPosition position = StepPosition::Start;
    template <class F>
    void fields(F& f) const {
      f("count", count);
      f("position", position);
    }
    bool operator==(const Steps&) const = default;
  };
  using Spring = OneField<"Spring", SpringParams>;
  std::variant<Linear, Smoothstep, In, Out, InOut, CubicBezier, Steps, Spring> value;
  bool operator==(const MotionCurve&) const = default;
};

struct EasingValue {
  VESK_UI_CHOICE;
  using Token = OneField<"Token", EasingToken>;
  using Curve = OneField<"Curve", MotionCurve>;
  std::variant<Token, Curve> value;
  bool operator==(const EasingValue&) const = default;
};

// Whose interaction state drives a node's looks; the surface-state resolution gives the ancestor
// level its meaning.
struct StateSource {
  VESK_UI_CHOICE;
  VESK_UI_UNIT(SelfNode);
  VESK_UI_UNIT(Parent);
  using Ancestor = OneField<"Ancestor", std::uint16_t>;
  std::variant<SelfNode, Parent, Ancestor> value;
  bool operator==(const StateSource&) const = default;
};

// The timing of one change between looks.
struct StateMotion {
  VESK_UI_NAMED(StateMotion);
  MotionDuration duration;
  EasingValue curve;
  template <class F>
  void fields(F& f) const {
    f("duration", duration);
    f("curve", curve);
  }
  bool operator==(const StateMotion&) const = default;
};

// What a transition does when the user asks for reduced motion. Policy codes 0 Finish, 1 Shorten,
// 2 Linearize.
struct ReducedMotion {
  VESK_UI_CHOICE;
  VESK_UI_UNIT(Finish);
  using Shorten = OneField<"Shorten", std::uint32_t>;
  VESK_UI_UNIT(Linearize);
  std::variant<Finish, Shorten, Linearize> value;

  std::uint32_t policy_code() const { return static_cast<std::uint32_t>(value.index()); }
  // The duration cap of Shorten: never 0, so a shortened transition still runs one frame's worth
  // instead of dividing by a zero duration.
  std::optional<std::uint32_t> shortened_cap_ms() const {
    if (const auto* shorten = std::get_if<Shorten>(&value)) return std::max<std::uint32_t>(shorten->value, 1);
    return std::nullopt;
  }
  bool operator==(const ReducedMotion&) const = default;
};

// Where a view timeline's progress starts and ends. Kinds: 0 cover, 1 entry, 2 exit.
struct ViewRange {
  VESK_UI_NAMED(ViewRange);
  float start = 0.0f;
  std::uint8_t start_kind = 0;
  float end = 0.0f;
  std::uint8_t end_kind = 0;
  template <class F>
  void fields(F& f) const {
    f("start", start);
    f("start_kind", start_kind);
    f("end", end);
    f("end_kind", end_kind);
  }
  bool operator==(const ViewRange&) const = default;
};

// The viewport a node lives in, as the keyframe walk hands it down.
struct ScrollBand {
  VESK_UI_NAMED(ScrollBand);
  std::uint32_t inside_scroll = 0;
  float offset = 0.0f;
  float range = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("inside_scroll", inside_scroll);
    f("offset", offset);
    f("range", range);
    f("top", top);
    f("bottom", bottom);
  }
  bool operator==(const ScrollBand&) const = default;
};

// Where a keyframe animation's progress comes from.
struct KeyframeTrigger {
  VESK_UI_CHOICE;
  VESK_UI_UNIT(Time);
  struct ScrollRange {
    VESK_UI_NAMED(ScrollRange);
    float start = 0.0f;
    float end = 0.0f;
    template <class F>
    void fields(F& f) const {
      f("start", start);
      f("end", end);
    }
    bool operator==(const ScrollRange&) const = default;
  };
  using View = OneField<"View", ViewRange>;
  struct Named {
    VESK_UI_NAMED(Named);
    std::string timeline;
    ViewRange range;
    template <class F>
    void fields(F& f) const {
      f("timeline", timeline);
      f("range", range);
    }
    bool operator==(const Named&) const = default;
  };
  std::variant<Time, ScrollRange, View, Named> value;
  bool operator==(const KeyframeTrigger&) const = default;
};

// What a keyframe animation's progress drives: target codes 0 to 17 address a parameter of the
// effect at `effect_index`, 18 to 23 the visual values of the layout animator.
struct KeyframeTrack {
  VESK_UI_NAMED(KeyframeTrack);
  std::vector<float> values;
  std::vector<float> times;
  std::uint8_t target = 0;
  std::uint8_t effect_index = 0;
  template <class F>
  void fields(F& f) const {
    f("values", values);
    f("times", times);
    f("target", target);
    f("effect_index", effect_index);
  }
  bool operator==(const KeyframeTrack&) const = default;
};

// A named transition with its timing and reduced-motion behaviour (property 86), and one keyframe
// animation of the motion list (property 90): one type for both. It has no text form of its own;
// the signature writes its timing pair (`transition_timing`).
struct TransitionSpec {
  std::string name = "ui.transition";
  std::vector<KeyframeTrack> tracks;
  KeyframeTrigger trigger;
  std::optional<std::uint32_t> delay_stagger;  // milliseconds per child index
  std::optional<float> range_stagger;          // trigger-range shift per child index
  ReducedMotion reduced;
  MotionDuration duration{MotionDuration::Token{DurationToken::Normal}};
  EasingValue curve{EasingValue::Token{EasingToken::Standard}};
  std::uint32_t delay = 0;  // milliseconds before the first cycle
  std::uint8_t repeat = 0;  // 0 once, 1 loop, 2 alternate
  // Two further settings of the motion system, carried and compared, never read here.
  std::uint8_t further_u8 = 1;
  std::uint32_t further_u32 = 1;

  // A keyframe animation of one channel from `start` to `end`: the default spec with an empty name
  // and that one entry. The motion system gives the channel numbers their meaning; callers then
  // set the duration and the curve.
  static TransitionSpec track(std::uint8_t channel, float start, float end);
  // Appends one more such entry.
  static TransitionSpec with_track(TransitionSpec spec, std::uint8_t channel, float start, float end);
  bool operator==(const TransitionSpec&) const = default;
};

using KeyframeSpec = TransitionSpec;

// The part of a transition the node signature writes: Some((Ms(200), Token(Standard))).
inline std::optional<std::pair<MotionDuration, EasingValue>> transition_timing(
    const std::optional<TransitionSpec>& spec) {
  if (!spec) return std::nullopt;
  return std::pair{spec->duration, spec->curve};
}

}  // namespace vesk_ui
