/*
 * Builds transition specs out of two-value keyframe tracks, either starting a spec with an empty
 * name or extending one passed by value.
 */
#include <bit>
#include <utility>

#include "framework/ui/style/motion.h"

namespace vesk_ui {

TransitionSpec TransitionSpec::track(std::uint8_t channel, float start, float end) {
  TransitionSpec spec;
  spec.name.clear();
  return with_track(std::move(spec), channel, start, end);
}

TransitionSpec TransitionSpec::with_track(TransitionSpec spec, std::uint8_t channel, float start, float end) {
  KeyframeTrack entry;
  entry.values = {start, end};
  entry.target = channel;
  // A repeated channel gets another track.
  spec.tracks.push_back(std::move(entry));
  return spec;
}

}  // namespace vesk_ui
