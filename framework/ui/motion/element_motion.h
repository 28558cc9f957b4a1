#pragma once
// How an element moves (style property 90): its keyframe animations, the screen it hosts, the view
// timeline it names, its flight key, how it enters and leaves, and how changes of its visual
// values and of its place are animated. The style holds it behind ElementMotionRecord; the layout
// animator reads it back with element_motion_of.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/motion/tween.h"
#include "framework/ui/style/element_motion.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/style/property_records.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

// How a node enters or leaves: the motion, then factors and offsets applied to its resting values.
struct PresenceMotion {
  MotionSpec motion;
  float opacity_factor = 1.0f;
  float scale_factor = 1.0f;
  float x_offset = 0.0f;  // logical pixels
  float y_offset = 0.0f;
  float rotation = 0.0f;  // degrees
  bool operator==(const PresenceMotion&) const = default;
};

// The element hosts the named screen; its content changes move through `mode` with `motion`.
struct ScreenSpec {
  std::string name;
  TransitionMode mode;
  MotionSpec motion{MotionSpec::Snap{}};
  bool operator==(const ScreenSpec&) const = default;
};

struct ElementMotion final : ElementMotionRecord {
  std::vector<KeyframeSpec> keyframes;
  std::optional<ScreenSpec> screen;
  std::optional<std::string> timeline_name;
  std::optional<std::string> flight_key;
  std::optional<PresenceMotion> enter;
  std::optional<PresenceMotion> exit;
  // Snap stands for "no layout motion": such a node neither animates its value changes nor slides.
  MotionSpec layout{MotionSpec::Snap{}};

  bool has_layout_motion() const { return !std::holds_alternative<MotionSpec::Snap>(layout.value); }

  std::unique_ptr<ElementMotionRecord> clone() const override;
  bool equals(const ElementMotionRecord& other) const override;
  void push_transition(const TransitionSpec& transition) override;
  bool operator==(const ElementMotion& other) const;
};

// Makes the get-or-insert of property 90 (and Element::push_motion_entry) start from an empty
// ElementMotion. Idempotent; the animator installs it too, so a surface that animates has it.
void install_element_motion_factory();

// The ElementMotion a style carries, or null (property 90 absent or holding another record type).
const ElementMotion* element_motion_of(const Style& style);
// The ElementMotion of a style for writing: property 90 taken for writing with the factory
// installed; null only when the slot holds a record of another type.
ElementMotion* element_motion_mut(Style& style);

// What the animator collects of a node that carries motion: a clone of its record, its key and one
// more reference to its shared style.
struct MotionEntrySummary {
  ElementMotion motion;
  SharedText key;
  Style style;
};
// Nothing when the node carries no ElementMotion.
template <class Entry>
std::optional<MotionEntrySummary> motion_entry_summary(const Entry& entry) {
  const ElementMotion* motion = element_motion_of(entry.style);
  if (motion == nullptr) return std::nullopt;
  return MotionEntrySummary{*motion, entry.key, entry.style};
}

}  // namespace vesk_ui
