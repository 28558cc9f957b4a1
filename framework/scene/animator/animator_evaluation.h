#pragma once
// One frame of an animator's playback: cross-fades advance on the real frame step, state times on
// the step scaled by the animator's and the layer's speeds, and the events of the frame are queued.
#include "framework/anim/clip_source.h"
#include "framework/scene/animator/animator.h"

namespace vesk_scene::animator {

// The eased progress of a cross-fade at linear progress t in [0, 1]; an unknown curve is linear.
float ease(std::uint8_t easing, float t);

void evaluate_animator(Animator& animator, const vesk_anim::AnimatorSource& source, float dt);

}  // namespace vesk_scene::animator
