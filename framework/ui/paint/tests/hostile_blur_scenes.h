#pragma once
// Paint lists whose blurs would cost without bound if a painter took their values as given, and the
// checks of what a painter must draw for them instead. Both painters, software and GPU, are held to
// the same results: each hands in its own way of drawing a list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/diagnostics.h"
#include "framework/math/colour.h"
#include "framework/ui/paint/effect_ops.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_ui_test_blurs {

using Pixels = std::vector<std::uint8_t>;

// The size of the target the lists are drawn on.
struct Target {
  std::uint32_t width;
  std::uint32_t height;
};

// Small enough to draw each case fast, large enough for every blur to show.
inline constexpr Target kTarget{160, 120};

inline constexpr vesk_math::Srgba kOpaqueBlack{0, 0, 0, 1};

inline vesk_ui::PaintOp black_square(float x, float y, float w, float h) {
  return vesk_ui::PaintOp::FillRect{x, y, w, h, 0, kOpaqueBlack};
}

// A black left half and a checker of small black squares on the right, so every blur shows.
inline std::vector<vesk_ui::PaintOp> backdrop_scene(Target target) {
  std::vector<vesk_ui::PaintOp> ops{black_square(0, 0, target.width / 2.0f, float(target.height))};
  for (std::uint32_t y = 0; y < target.height; y += 8) {
    for (std::uint32_t x = target.width / 2 + (y / 8) % 2 * 4; x < target.width; x += 8) {
      ops.push_back(black_square(float(x), float(y), 4, 4));
    }
  }
  return ops;
}

// The backdrop scene under a backdrop blur of `blur` across the whole target.
inline std::vector<vesk_ui::PaintOp> backdrop_blurred(Target target, float blur) {
  std::vector<vesk_ui::PaintOp> ops = backdrop_scene(target);
  ops.push_back(vesk_ui::PaintOp::BackdropBlur{0, 0, float(target.width), float(target.height), 0, blur});
  return ops;
}

// The backdrop scene under a tilt-shift across the whole target: a narrow sharp band in the middle,
// blurred by `blur` away from it.
inline std::vector<vesk_ui::PaintOp> tilt_shifted(Target target, float blur) {
  std::vector<vesk_ui::PaintOp> ops = backdrop_scene(target);
  vesk_ui::PaintOp::TiltShift tilt{0, 0, float(target.width), float(target.height), {}};
  tilt.shift.centre = {0.5f, 0.5f};
  tilt.shift.band = 4;
  tilt.shift.falloff = 10;
  tilt.shift.blur = blur;
  ops.push_back(tilt);
  return ops;
}

// True when a huge blur draws what the blur of the target's larger side draws, and that blurs.
// `draw` gives the pixels of the scene under a blur; none at all when there was nothing to draw on.
inline bool held_to_the_target(Target target, const std::function<Pixels(float)>& draw) {
  const Pixels huge = draw(1e9f), largest = draw(float(std::max(target.width, target.height)));
  const Pixels sharp = draw(0.0f);
  if (huge.empty()) return false;
  if (huge != largest) std::cerr << "a blur of 1e9 differs from one of the target's larger side\n";
  if (largest == sharp) std::cerr << "the blur changed nothing\n";
  return huge == largest && largest != sharp;
}

// `depth` groups of a blur of `radius`, one inside the other, around a black square in the middle.
inline std::vector<vesk_ui::PaintOp> nested_blurs(Target target, std::size_t depth, float radius) {
  vesk_ui::EffectGroup group;
  group.effects.push_back(vesk_ui::Effect{vesk_ui::Effect::Blur{radius}});
  std::vector<vesk_ui::PaintOp> ops;
  for (std::size_t i = 0; i < depth; ++i) ops.push_back(vesk_ui::PaintOp::effect_push(group));
  ops.push_back(black_square(target.width / 2.0f - 30, target.height / 2.0f - 30, 60, 60));
  ops.insert(ops.end(), depth, vesk_ui::PaintOp::EffectPop{});
  return ops;
}

inline std::vector<std::string>& diagnostics_seen() {
  static std::vector<std::string> lines;
  return lines;
}

// From here on every diagnostic line is kept, for `depth_warnings_seen` to count.
inline void keep_diagnostics() {
  vesk::set_diagnostic_log([](std::string_view line) { diagnostics_seen().emplace_back(line); });
}

// How many of the kept diagnostics warned of groups nested past the depth cap.
inline std::size_t depth_warnings_seen() {
  return std::ranges::count_if(diagnostics_seen(),
                               [](const std::string& line) { return line.find("nested deeper than 32") != line.npos; });
}

}  // namespace vesk_ui_test_blurs
