/*
 * Builds small layout trees by hand and runs them through the animator one frame at a time. The
 * motion helpers each fill one part of an ElementMotion, which motion_entry() wraps as a style
 * entry for node() to attach. frame() then takes such a tree, advances the animator by a time in
 * seconds and returns the tree as drawn, for find(), count_key() and opacity_of() to read. State
 * between frames lives only in the LayoutAnimator, so a test must pass the same one each time and
 * keep its node keys stable.
 */
#pragma once
// Laid-out trees with motion for the animator's tests: nodes built by hand, motion records and
// keyframe specs in one line each, and the look-ups the cases read back.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/motion/layout_animator.h"

namespace vesk_ui::motion_testing {

using testing::box_kind;
using testing::laid_node;
using testing::style_entry;

inline MotionCurve linear() { return MotionCurve{MotionCurve::Linear{}}; }

// The curve is linear by default, so expected values are plain proportions: 50 of 100 ms is 0.5.
inline MotionSpec tween_ms(std::uint32_t ms, MotionCurve curve = linear()) {
  return MotionSpec{StateMotion{MotionDuration{MotionDuration::Ms{ms}}, EasingValue{EasingValue::Curve{curve}}}};
}

inline PresenceMotion fade(MotionSpec motion) {
  PresenceMotion presence;
  presence.motion = std::move(motion);
  // A factor of 0 makes the far end of the motion fully transparent: the start of an enter, or the
  // end of an exit.
  presence.opacity_factor = 0.0f;
  return presence;
}

inline EntryRef motion_entry(ElementMotion motion) {
  // The box owns the record through a unique_ptr, so each call yields an entry with a record of
  // its own.
  return style_entry<90>(ElementMotionBox(std::make_unique<ElementMotion>(std::move(motion))));
}

inline ElementMotion with_layout(MotionSpec layout) {
  ElementMotion motion;
  motion.layout = std::move(layout);
  return motion;
}

inline ElementMotion with_keyframes(std::vector<KeyframeSpec> specs) {
  ElementMotion motion;
  motion.keyframes = std::move(specs);
  return motion;
}

inline KeyframeTrack track(std::uint8_t target, std::vector<float> values, std::vector<float> times = {},
                           std::uint8_t effect_index = 0) {
  KeyframeTrack out;
  out.values = std::move(values);
  out.times = std::move(times);
  out.target = target;
  out.effect_index = effect_index;
  return out;
}

inline KeyframeSpec keyframes(std::uint32_t ms, std::vector<KeyframeTrack> tracks, std::uint8_t repeat = 0,
                              MotionCurve curve = linear()) {
  KeyframeSpec spec;
  spec.tracks = std::move(tracks);
  spec.duration = MotionDuration{MotionDuration::Ms{ms}};
  spec.curve = EasingValue{EasingValue::Curve{curve}};
  spec.repeat = repeat;
  return spec;
}

// Values for KeyframeTrack::target, which picks the property a track drives.
inline constexpr std::uint8_t kOpacityCode = 18;
inline constexpr std::uint8_t kRotationCode = 19;
inline constexpr std::uint8_t kScaleCode = 20;
inline constexpr std::uint8_t kTranslateXCode = 21;
inline constexpr std::uint8_t kRevealCode = 23;

// A box at (x0, y0) of the given size.
inline LayoutNode node(std::string key, float x0, float y0, float w, float h, std::vector<LayoutNode> children = {},
                       std::vector<EntryRef> style = {}) {
  return laid_node(box_kind(), std::move(key), x0, y0, x0 + w, y0 + h, std::move(children), std::move(style));
}

// The first root that holds the key wins. The pointer refers into roots, so it must not outlive
// that vector.
inline const LayoutNode* find(const std::vector<LayoutNode>& roots, std::string_view key) {
  for (const LayoutNode& root : roots) {
    if (const LayoutNode* found = find_layout_node_by_key(root, key)) return found;
  }
  return nullptr;
}

inline std::size_t count_key(const LayoutNode& node, std::string_view key) {
  // Counts the node itself and its whole subtree, so a ghost inserted twice at different depths
  // shows up as 2.
  std::size_t count = text_of(node.key) == key ? 1 : 0;
  for (const LayoutNode& child : node.children) count += count_key(child, key);
  return count;
}

// A missing opacity reads as 1, so tests that care about the difference must ask the style
// directly.
inline float opacity_of(const LayoutNode& node) { return node.style.opacity().value_or(1.0f); }

// One frame over a freshly laid-out tree; the tree as the painter would get it.
inline std::vector<LayoutNode> frame(LayoutAnimator& animator, std::vector<LayoutNode> roots, float dt) {
  // The tree was taken by value, so the animator changes this copy and not one the caller still
  // holds.
  run_animator(animator, roots, dt);
  return roots;
}

}  // namespace vesk_ui::motion_testing
