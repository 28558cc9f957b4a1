/*
 * Builds poses from rest samples, blends one pose into another and shifts a finished pose from one
 * rest pose to another. All three keep `samples` and `written` the same length and use one index
 * for both. Blending and remapping change the pose in place and never create a sample where there
 * was none.
 */
#include "framework/anim/pose.h"

#include <cmath>
#include <fmt/format.h>

#include "framework/anim/anim_math.h"
#include "framework/base/fatal.h"

namespace vesk_anim {

AnimPose make_pose(std::span<const std::optional<JointSample>> rest, std::size_t n) {
  AnimPose pose;
  pose.samples.reserve(n);
  for (std::size_t i = 0; i < n; ++i) pose.samples.push_back(i < rest.size() ? rest[i] : std::nullopt);
  pose.written.assign(n, false);
  return pose;
}

void blend_joint(JointSample& into, const JointSample& from, float t) {
  // The copy takes the weights whatever their count, whereas the blend below leaves `into`'s
  // weights alone when the counts differ.
  if (t >= 1.0f) {
    into = from;
    return;
  }
  into.translation = vec_lerp(into.translation, from.translation, t);
  into.scale = vec_lerp(into.scale, from.scale, t);
  // A quaternion and its negation are the same rotation, and a negative dot product means the
  // blend would go the long way round. Halfway between (0, 0, 0, 1) and (0, 0, 0, -1) the plain
  // sum is zero; with the flip it stays the identity.
  const Quat other = quat_dot(into.rotation, from.rotation) < 0.0f ? quat_negate(from.rotation) : from.rotation;
  const Quat r = quat_add(quat_scale(other, t), quat_scale(into.rotation, 1.0f - t));
  const float length = std::sqrt(quat_dot(r, r));
  // Only two zero quaternions meet at zero length; they stay as they came.
  if (length > 0.0f) into.rotation = quat_scale(r, 1.0f / length);
  if (!into.weights.empty() && into.weights.size() == from.weights.size()) {
    for (std::size_t i = 0; i < into.weights.size(); ++i) {
      into.weights[i] = into.weights[i] + (from.weights[i] - into.weights[i]) * t;
    }
  }
}

void blend_pose(AnimPose& into, const AnimPose& from, float t) {
  const std::size_t n = std::min(into.samples.size(), from.samples.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (into.samples[i] && from.samples[i]) blend_joint(*into.samples[i], *from.samples[i], t);
    // The flag is taken over even where a sample is absent and nothing was blended.
    if (from.written[i]) into.written[i] = true;
  }
}

namespace {

// Magnitude raised to at least 1e-6, sign kept, so a zero rest scale divides by a small number of
// the same sign rather than by zero.
float away_from_zero(float s) {
  const float magnitude = max_float(std::fabs(s), 1e-6f);
  // signbit rather than a comparison with zero, so that -0.0 gives -1e-6 while 0.0 gives 1e-6.
  return std::signbit(s) ? -magnitude : magnitude;
}

}  // namespace

void apply_pose_remap(AnimPose& pose, const PoseRemap& remap) {
  // The loop reads from_rest for each joint without a check, so a short list has to be caught
  // here; a short to_rest is filled in below.
  if (remap.from_rest.size() < remap.joints.size()) {
    vesk::fatal(fmt::format("pose remap has {} from-rest transforms for {} joints", remap.from_rest.size(),
                            remap.joints.size()));
  }
  const std::size_t n = pose.samples.size();
  for (std::size_t j = 0; j < remap.joints.size(); ++j) {
    const std::uint64_t index = remap.joints[j];
    const vesk_math::Transform3d& from = remap.from_rest[j];
    const vesk_math::Transform3d to = j < remap.to_rest.size() ? remap.to_rest[j] : vesk_math::Transform3d{};
    const bool present = index < n && pose.samples[index].has_value();
    const Vec3 cur_translation = present ? pose.samples[index]->translation : from.translation;
    const Vec3 cur_scale = present ? pose.samples[index]->scale : from.scale;
    const Quat cur_rotation = present ? pose.samples[index]->rotation : from.rotation;

    const Vec3 translation = vec_add(cur_translation, vec_sub(to.translation, from.translation));
    // The ratio of the rest scales is applied to the current one: a joint at its rest scale 2 with
    // a target rest of 3 gives 2 * (3 / 2) = 3.
    const Vec3 scale{cur_scale.x * (to.scale.x / away_from_zero(from.scale.x)),
                     cur_scale.y * (to.scale.y / away_from_zero(from.scale.y)),
                     cur_scale.z * (to.scale.z / away_from_zero(from.scale.z))};
    // The difference is taken in the joint's own frame and multiplied on the right, so a current
    // rotation equal to `from` becomes from * conjugate(from) * to, which is `to` for unit
    // rotations.
    Quat delta = quat_mul(quat_conjugate(from.rotation), to.rotation);
    if (delta.w < 0.0f) delta = quat_negate(delta);
    delta = quat_normalise(delta);
    const Quat rotation = quat_normalise(quat_mul(cur_rotation, delta));
    // Absent joints and indices past the pose were worked out from the rest values only to keep
    // the arithmetic uniform; nothing is stored for them.
    if (present) {
      JointSample& sample = *pose.samples[index];
      sample.rotation = rotation;
      sample.translation = translation;
      sample.scale = scale;
      pose.written[index] = true;
    }
  }
}

}  // namespace vesk_anim
