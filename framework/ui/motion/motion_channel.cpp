/*
 * Moves one number toward its target: retarget chooses how, step advances it by elapsed time, and
 * snaps, ended tweens and settled springs alike go through finish, which removes any remainder.
 */
#include "framework/ui/motion/motion_channel.h"

#include <cmath>

#include "framework/base/overloaded.h"

namespace vesk_ui {

void MotionChannel::retarget(float new_target, const MotionSpec& motion, const theme::ThemeFields& theme) {
  // Set first, because every branch below reads the member.
  target = new_target;
  std::visit(vesk::Overloaded{
                 [&](const StateMotion& timing) { kind = start_tween(timing, theme, current, target); },
                 [&](const MotionSpec::Spring& spring) {
                   SpringFollower follower;
                   // Read before kind is assigned, which destroys the running spring.
                   if (const auto* running = std::get_if<SpringFollower>(&kind)) follower.velocity = running->velocity;
                   follower.value = current;
                   follower.target = target;
                   follower.params = spring.params;
                   kind = follower;
                 },
                 [&](const MotionSpec::Snap&) { finish(); },
             },
             motion.value);
}

void MotionChannel::finish() {
  current = target;
  kind = Idle{};
}

void MotionChannel::step(float dt) {
  if (auto* tween = std::get_if<Tween>(&kind)) {
    current = tween->step(dt);
    // This replaces the variant's content, so tween dangles afterwards.
    if (tween->done) finish();
  } else if (auto* spring = std::get_if<SpringFollower>(&kind)) {
    current = spring->step(dt);
    // Both limits must hold: a spring crossing its target at velocity 0.5 is within 0.002 of it
    // but must swing on.
    if (std::fabs(spring->value - spring->target) < 0.002f && std::fabs(spring->velocity) < 0.02f) finish();
  }
}

VisualValues current_values(const VisualChannels& channels) {
  VisualValues values{};
  for (std::size_t i = 0; i < kVisualChannelCount; ++i) values[i] = channels[i].current;
  return values;
}

bool all_idle(const VisualChannels& channels) {
  for (const MotionChannel& channel : channels) {
    if (!channel.idle()) return false;
  }
  return true;
}

}  // namespace vesk_ui
