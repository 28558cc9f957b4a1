/*
 * Evaluates clips at a time and mixes them into the animator's pose. sample_animator_pose goes
 * from the inside out: clips blend into a state pose, states into a layer pose, and layers in list
 * order onto the rest pose. Each clip is sampled into its own fresh pose by sample_clip_into,
 * which reads either library tracks of whole transforms or glTF channels that each drive one
 * property. The pose's written flags run parallel to its samples and decide which joints a layer
 * may change.
 */
#include "framework/anim/clip_sampling.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "framework/anim/anim_math.h"
#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"

namespace vesk_anim {

namespace {

namespace model = vesk_assets::gltf::model;

constexpr float kLoopEndEpsilon = 1e-7f;

// A looping clip wraps and any other is held at its ends. For a duration of 2, a looping time of
// -0.5 becomes 1.5, because fmod keeps the sign and the duration is added back. Time 4 wraps to 0
// and is moved to 2, while time 0 stays 0.
float library_clip_time(const AnimClip& clip, float t) {
  const float d = clip.duration;
  if (clip.looping && d > 0.0f) {
    float wrapped = std::fmod(t, d);
    if (wrapped < 0.0f) wrapped += d;
    // The end of a cycle shows the last frame, not the first.
    if (t > kLoopEndEpsilon && wrapped <= kLoopEndEpsilon) wrapped = d;
    return wrapped;
  }
  return min_float(max_float(t, 0.0f), max_float(d, 0.0f));
}

// Needs at least one key, and keys in ascending time for the binary search. A single key returns
// early because the clamp below needs a valid range, and last_start would be -1.
vesk_math::Transform3d sample_track(const JointTrack& track, float t) {
  const std::vector<Keyframe>& keys = track.keys;
  if (keys.size() == 1) return keys[0].transform;
  const auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                      [](float time, const Keyframe& key) { return time < key.time; });
  const std::ptrdiff_t last_start = static_cast<std::ptrdiff_t>(keys.size()) - 2;
  // Picks the last key at or before t, limited so that a following key exists. With keys at 0, 1
  // and 2, t = 1 gives b = 1 and f = 0, while t = 2 is past the last start and gives b = 1 and f =
  // 1.
  const std::size_t b = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>((after - keys.begin()) - 1, 0, last_start));
  const Keyframe& k0 = keys[b];
  const Keyframe& k1 = keys[b + 1];
  const float span = k1.time - k0.time;
  // Two keys at the same time form a jump: the later one applies from that time on.
  const float f = span > 0.0f ? clamp_float((t - k0.time) / span, 0.0f, 1.0f) : (t >= k1.time ? 1.0f : 0.0f);

  const Quat q0 = k0.transform.rotation;
  Quat q1 = k1.transform.rotation;
  // q and -q are the same rotation; flipping the sign makes the blend take the shorter way round.
  if (quat_dot(q0, q1) < 0.0f) q1 = quat_negate(q1);
  const Quat q = quat_add(q0, quat_scale(quat_add(q1, quat_negate(q0)), f));
  // The componentwise blend shortens the quaternion, so it is scaled back to unit length; the
  // floor keeps the division finite.
  const float length = max_float(std::sqrt(quat_dot(q, q)), 1e-8f);
  return {
      .translation = vec_add(k0.transform.translation, vec_scale(vec_sub(k1.transform.translation, k0.transform.translation), f)),
      .rotation = quat_scale(q, 1.0f / length),
      .scale = vec_add(k0.transform.scale, vec_scale(vec_sub(k1.transform.scale, k0.transform.scale), f)),
  };
}

// Every usable track writes its joint's sample; where two tracks drive one joint the later one
// wins. Joints without a track would only ever hold their rest transform, which is never written
// into the pose, so no list of rest transforms is built.
void sample_library_clip(AnimPose& pose, const LibrarySource& source, const AnimClip& clip, float time) {
  const float t = library_clip_time(clip, time);
  // Tracks for joints beyond the skeleton or the pose are skipped.
  const std::size_t limit = std::min(source.skeleton.size(), pose.samples.size());
  for (const JointTrack& track : clip.tracks) {
    if (track.keys.empty() || track.joint >= limit) continue;
    const vesk_math::Transform3d l = sample_track(track, t);
    // Replaces the whole sample, so morph weights are cleared and a joint that had no sample gains
    // one. A glTF channel, by contrast, changes a single property of an existing sample.
    pose.samples[track.joint] = JointSample{.rotation = l.rotation, .weights = {}, .translation = l.translation, .scale = l.scale};
    pose.written[track.joint] = true;
  }
}

// Where a channel's sample falls between its keys.
struct KeySpan {
  // The defaults describe a time held at the first key. When k0 equals k1 the value is held, and f
  // and gap are 0.
  std::size_t k0 = 0;
  std::size_t k1 = 0;
  float f = 0.0f;
  float gap = 0.0f;
};

// Needs a non-empty, ascending list. With times 0, 0.5 and 2, t = 0.8 lies between keys 1 and 2,
// with gap 1.5 and f = 0.2.
KeySpan find_keys(const std::vector<float>& times, float t) {
  const std::size_t n = times.size();
  // A NaN time is held at the first key, like a time before it.
  if (n == 1 || !(t > times[0])) return {};
  if (t >= times[n - 1]) return {n - 1, n - 1, 0.0f, 0.0f};
  const std::size_t k1 = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  const float gap = times[k1] - times[k1 - 1];
  return {k1 - 1, k1, gap > 0.0f ? (t - times[k1 - 1]) / gap : 0.0f, gap};
}

// A channel's stored values as rows of floats: three for vectors, four for quaternions, `width`
// for morph weights.
struct ChannelRows {
  // Borrowed from the channel, as are the pointers row() returns. The index is not checked there,
  // so sample_channel compares the row count with the key count first.
  const model::AnimationChannelOutputs* output = nullptr;
  std::size_t width = 0;
  std::size_t rows = 0;
  const float* row(std::size_t i) const {
    return std::visit(vesk::Overloaded{
                          [i](const model::Vec3Keys& k) { return k.values[i].data(); },
                          [i](const model::QuatKeys& k) { return k.values[i].data(); },
                          [i, this](const model::WeightKeys& k) { return k.values.data() + i * width; },
                      },
                      *output);
  }
};

ChannelRows rows_of(const model::AnimationChannelOutputs& output) {
  return std::visit(vesk::Overloaded{
                        [&](const model::Vec3Keys& k) { return ChannelRows{&output, 3, k.values.size()}; },
                        [&](const model::QuatKeys& k) { return ChannelRows{&output, 4, k.values.size()}; },
                        [&](const model::WeightKeys& k) {
                          const std::size_t width = static_cast<std::size_t>(k.width);
                          // A width of 0 counts as no rows, which avoids dividing by zero and
                          // makes sample_channel skip the channel. An incomplete last row is not
                          // counted.
                          return ChannelRows{&output, width, width == 0 ? 0 : k.values.size() / width};
                        },
                    },
                    output);
}

// Path and output are separate fields that can disagree. Without this test a rotation path over
// three-float rows would read a fourth float past the row.
bool output_fits_path(const model::AnimationChannel& channel) {
  switch (channel.path) {
    case model::ChannelPath::Translation:
    case model::ChannelPath::Scale:
      return std::holds_alternative<model::Vec3Keys>(channel.output);
    case model::ChannelPath::Rotation:
      return std::holds_alternative<model::QuatKeys>(channel.output);
    case model::ChannelPath::Weights:
      return std::holds_alternative<model::WeightKeys>(channel.output);
  }
  return false;
}

Quat quat_of(const float* v) { return {v[0], v[1], v[2], v[3]}; }

// Spherical interpolation, which turns at constant speed. For rotations 90 degrees apart, theta is
// 45 degrees, and at f = 0.5 both inputs are scaled by about 0.541.
Quat interpolate_rotation_linear(const float* r0, const float* r1, float f) {
  const Quat a = quat_normalise(quat_of(r0));
  Quat b = quat_normalise(quat_of(r1));
  float d = quat_dot(a, b);
  if (d < 0.0f) {
    b = quat_negate(b);
    d = -d;
  }
  Quat r;
  // Nearly equal rotations make the sine below vanish, so they are blended linearly. This branch
  // also catches a dot product that rounding pushed above 1, for which acos would give NaN.
  if (std::fabs(d) > 0.9999999f) {
    r = quat_normalise(quat_add(quat_scale(a, 1.0f - f), quat_scale(b, f)));
  } else {
    const float theta = std::acos(std::fabs(d));
    const float s = std::sin(theta);
    r = quat_scale(quat_add(quat_scale(a, std::sin((1.0f - f) * theta)), quat_scale(b, std::sin(f * theta))), 1.0f / s);
  }
  return quat_normalise(r);
}

// Applies one sampled value of `width` floats to the sample by the channel's path.
void apply_channel_value(JointSample& sample, model::ChannelPath path, const float* v, std::size_t width) {
  switch (path) {
    case model::ChannelPath::Translation:
      sample.translation = {v[0], v[1], v[2]};
      break;
    case model::ChannelPath::Scale:
      sample.scale = {v[0], v[1], v[2]};
      break;
    case model::ChannelPath::Rotation:
      sample.rotation = {v[0], v[1], v[2], v[3]};
      break;
    case model::ChannelPath::Weights:
      // The list takes the channel's width, whatever length it had before.
      sample.weights.assign(v, v + width);
      break;
  }
}

// Writes one property of one node and leaves the others as the pose had them. A channel that does
// not fit is skipped without marking the node as written. The buffer `value` is scratch space,
// passed in so that its storage is reused from channel to channel.
void sample_channel(AnimPose& pose, const model::AnimationChannel& channel, float t, std::vector<float>& value) {
  const std::size_t n = pose.samples.size();
  if (channel.node >= n || !pose.samples[channel.node]) return;
  if (channel.times.empty() || !output_fits_path(channel)) return;
  const ChannelRows rows = rows_of(channel.output);
  const bool cubic = channel.interpolation == model::Interpolation::CubicSpline;
  // A cubic key takes three rows: in-tangent, value, out-tangent. Four cubic keys therefore need
  // at least 12 rows; surplus rows are ignored.
  if (rows.rows < channel.times.size() * (cubic ? 3 : 1)) return;

  const KeySpan keys = find_keys(channel.times, t);
  const std::size_t width = rows.width;
  const bool rotation = channel.path == model::ChannelPath::Rotation;
  value.resize(width);
  switch (channel.interpolation) {
    case model::Interpolation::Step: {
      const float* v = rows.row(keys.k0);
      value.assign(v, v + width);
      break;
    }
    case model::Interpolation::Linear: {
      const float* a = rows.row(keys.k0);
      const float* b = rows.row(keys.k1);
      if (rotation) {
        const Quat q = interpolate_rotation_linear(a, b, keys.f);
        value = {q.x, q.y, q.z, q.w};
      } else {
        for (std::size_t i = 0; i < width; ++i) value[i] = a[i] + (b[i] - a[i]) * keys.f;
      }
      break;
    }
    case model::Interpolation::CubicSpline: {
      // For keys 1 and 2 this reads value row 4 and out-tangent row 5 of the first, then
      // in-tangent row 6 and value row 7 of the second.
      const float* p0 = rows.row(3 * keys.k0 + 1);
      const float* m0 = rows.row(3 * keys.k0 + 2);
      const float* m1 = rows.row(3 * keys.k1);
      const float* p1 = rows.row(3 * keys.k1 + 1);
      const float s = keys.f;
      const float g = keys.gap;
      const float s2 = s * s;
      const float s3 = s2 * s;
      // Cubic Hermite weights. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125. The tangents are
      // rates per unit of time, hence the factor g; at a held key s and g are 0, which leaves
      // exactly p0.
      const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
      const float h10 = s3 - 2.0f * s2 + s;
      const float h01 = -2.0f * s3 + 3.0f * s2;
      const float h11 = s3 - s2;
      for (std::size_t i = 0; i < width; ++i) {
        value[i] = h00 * p0[i] + h10 * g * m0[i] + h01 * p1[i] + h11 * g * m1[i];
      }
      // The curve does not preserve unit length. The bound applies to the length itself, so much
      // shorter quaternions are still normalised here than in quat_normalise, which tests the
      // square.
      if (rotation) {
        const Quat q = quat_of(value.data());
        const float length = std::sqrt(quat_dot(q, q));
        const Quat unit = length > 1e-12f ? quat_scale(q, 1.0f / length) : Quat{};
        value = {unit.x, unit.y, unit.z, unit.w};
      }
      break;
    }
  }
  apply_channel_value(*pose.samples[channel.node], channel.path, value.data(), width);
  pose.written[channel.node] = true;
}

// The time is used unwrapped, so a time outside a channel's keys holds its first or last key. When
// two channels drive the same property of a node, the later one wins.
void sample_model_animation(AnimPose& pose, const model::GltfAnimation& animation, float time) {
  std::vector<float> value;
  for (const model::AnimationChannel& channel : animation.channels) sample_channel(pose, channel, time, value);
}

}  // namespace

void sample_clip_into(AnimPose& pose, const AnimatorSource& source, std::uint64_t clip, float time) {
  const std::size_t count = clip_count(source);
  // Checked before the visit because both branches index their clip list directly.
  if (clip >= count) vesk::fatal(fmt::format("clip {} is past the {} clips of the animator's source", clip, count));
  std::visit(vesk::Overloaded{
                 [&](const LibrarySource& s) { sample_library_clip(pose, s, s.clips[clip], time); },
                 [&](const GltfSource& s) { sample_model_animation(pose, s.animations[clip], time); },
             },
             source);
}

AnimPose sample_animator_pose(const AnimatorPoseInputs& animator, const AnimatorSource& source,
                              std::span<const std::optional<JointSample>> rest, std::size_t n) {
  AnimPose result = make_pose(rest, n);
  for (const AnimatorLayer& layer : animator.layers) {
    // The negated test also skips a NaN weight, here and in the loops below.
    if (!(layer.weight > 0.0f)) continue;
    std::optional<AnimPose> layer_pose;
    float layer_total = 0.0f;
    for (const AnimatorState& state : layer.states) {
      if (!(state.weight > 0.0f)) continue;
      const BlendWeights weights = sample_blend_space(state.motion, source, layer.params);
      const float d = weighted_duration(weights, source);
      // Clips of different lengths run in step by sharing a phase. With a weighted duration of
      // 1.25, time 0.5 is phase 0.4, so a one-second clip is read at 0.4 and a two-second clip at
      // 0.8. A zero duration makes the quotient unusable, and clip_time then falls back to 0.
      const float phase = state.time / d;
      std::optional<AnimPose> state_pose;
      float state_total = 0.0f;
      for (const BlendWeight& entry : weights) {
        if (!(entry.weight > 0.0f)) continue;
        const float clip_time = d > 0.0f ? phase * clip_duration(source, entry.clip) : 0.0f;
        AnimPose p = make_pose(rest, n);
        sample_clip_into(p, source, entry.clip, clip_time);
        if (!state_pose) {
          state_pose = std::move(p);
        } else {
          // Blending one at a time needs each newcomer's share of the total so far. Weights 0.5,
          // 0.3 and 0.2 give factors 0.375 and 0.2 for the second and third. The states of a layer
          // are combined in the same way below.
          blend_pose(*state_pose, p, entry.weight / (state_total + entry.weight));
        }
        state_total += entry.weight;
      }
      // A state without a playable clip stands in with the rest pose and still takes its weight in
      // the layer.
      if (!state_pose) state_pose = make_pose(rest, n);
      if (!layer_pose) {
        layer_pose = std::move(state_pose);
      } else {
        blend_pose(*layer_pose, *state_pose, state.weight / (layer_total + state.weight));
      }
      layer_total += state.weight;
    }
    if (!layer_pose) continue;
    const std::size_t limit = std::min(n, layer_pose->samples.size());
    for (std::size_t i = 0; i < limit; ++i) {
      // Joints this layer did not write keep what the earlier layers gave them.
      if (!layer_pose->written[i]) continue;
      float m = 1.0f;
      if (layer.joint_mask) m = i < layer.joint_mask->size() ? (*layer.joint_mask)[i] : 0.0f;
      const float h = m * layer.weight;
      if (h > 0.0f && result.samples[i] && layer_pose->samples[i]) {
        // Mask factor times layer weight can pass 1, as with 2 and 0.75, so it is capped to avoid
        // overshooting the layer's pose.
        blend_joint(*result.samples[i], *layer_pose->samples[i], min_float(h, 1.0f));
        result.written[i] = true;
      }
    }
  }
  if (animator.pending_writes) {
    for (const std::uint64_t index : *animator.pending_writes) {
      // Only the flag is set; the sample keeps its blended value. Indices past the pose are
      // ignored.
      if (index < n) result.written[index] = true;
    }
  }
  // Comes last, so the remap sees the samples and flags of all layers and the pending writes.
  if (animator.remap) apply_pose_remap(result, *animator.remap);
  return result;
}

}  // namespace vesk_anim
