/*
 * Copies, compares and fetches the motion record that a style holds through its base type.
 * Comparison and lookup go through a dynamic_cast, so a record of another type comes out as
 * unequal or null instead of being misread.
 */
#include "framework/ui/motion/element_motion.h"

namespace vesk_ui {

std::unique_ptr<ElementMotionRecord> ElementMotion::clone() const { return std::make_unique<ElementMotion>(*this); }

bool ElementMotion::equals(const ElementMotionRecord& other) const {
  const auto* motion = dynamic_cast<const ElementMotion*>(&other);
  return motion != nullptr && *this == *motion;
}

void ElementMotion::push_transition(const TransitionSpec& transition) { keyframes.push_back(transition); }

bool ElementMotion::operator==(const ElementMotion& other) const {
  return keyframes == other.keyframes && screen == other.screen && timeline_name == other.timeline_name &&
         flight_key == other.flight_key && enter == other.enter && exit == other.exit && layout == other.layout;
}

void install_element_motion_factory() {
  set_element_motion_factory([] { return std::make_unique<ElementMotion>(); });
}

const ElementMotion* element_motion_of(const Style& style) {
  return dynamic_cast<const ElementMotion*>(style.motion().get());
}

ElementMotion* element_motion_mut(Style& style) {
  // The factory has to be in place before the next line, which may need it to create the record.
  install_element_motion_factory();
  return dynamic_cast<ElementMotion*>(style.prop_90_record_mut().get());
}

}  // namespace vesk_ui
