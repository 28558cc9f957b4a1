/*
 * Checks that sampling a clip at a given time writes the right joint values into a pose. Both
 * kinds of source go through the same call, sample_clip_into: a library source made of a skeleton
 * with keyframed clips, and a glTF source made of animation channels. Each test builds a pose with
 * make_pose, samples one clip into it, then reads back the samples and the written flags. The two
 * kinds treat time differently: a looping library clip wraps, while a glTF clip holds its end
 * values.
 */
#include "framework/anim/clip_sampling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace clip_sampling_test {

using vesk_anim::AnimPose;
using vesk_anim::JointSample;
using vesk_math::Quat;
using vesk_math::Vec3;

namespace model = vesk_assets::gltf::model;

// Every entry is engaged, which matters because a channel aimed at an absent entry is skipped. A
// pose built from this list therefore accepts a write to any of its n joints.
std::vector<std::optional<JointSample>> present_rest(std::size_t n) {
  return std::vector<std::optional<JointSample>>(n, JointSample{});
}

vesk_anim::Keyframe key_at_x(float time, float x) {
  return {.time = time, .transform = {.translation = {x, 0.0f, 0.0f}}};
}

// One joint whose translation x equals the clip time between keys at 0 and 2.
struct OneJointLibrary {
  // source() builds its result at each call, so a test can fill clips after constructing the
  // library and still sample them.
  std::vector<vesk_anim::SkeletonJoint> skeleton{{.name = "hip"}};
  std::vector<vesk_anim::AnimClip> clips;
  vesk_anim::AnimatorSource source() const { return vesk_anim::LibrarySource{skeleton, clips}; }
};

// The looping clip maps -0.5 to 1.5 and 2.5 to 0.5, but whole multiples of the duration above
// zero, such as 2 and 4, give the last key's 2 and not the first key's 0. Time 0 itself stays at
// the first key. The clip that does not loop clamps: 5 gives 2 and -1 gives 0.
TEST(LibraryClipSampling, LoopsShowTheLastFrameAtTheCycleEndAndOthersClamp) {
  OneJointLibrary library;
  const vesk_anim::JointTrack x_is_time{.keys = {key_at_x(0.0f, 0.0f), key_at_x(2.0f, 2.0f)}, .joint = 0};
  library.clips = {
      {.name = "loop", .tracks = {x_is_time}, .duration = 2.0f, .looping = true},
      {.name = "once", .tracks = {x_is_time}, .duration = 2.0f, .looping = false},
      {.name = "late keys", .tracks = {{.keys = {key_at_x(0.5f, 10.0f), key_at_x(1.5f, 20.0f)}, .joint = 0}},
       .duration = 2.0f},
  };
  struct Case {
    std::uint64_t clip;
    float time;
    float x;
  };
  // Clip 2 has keys only from 0.5 to 1.5 within a duration of 2, so times outside them hold the
  // nearest key: 10 at 0.2 and 20 at 1.9. Between them, time 1.0 lies halfway and gives 10 + 0.5 *
  // (20 - 10) = 15.
  const std::vector<Case> cases = {
      {0, 4.0f, 2.0f}, {0, 0.0f, 0.0f}, {0, -0.5f, 1.5f}, {0, 2.5f, 0.5f}, {0, 2.0f, 2.0f},
      {1, 5.0f, 2.0f}, {1, -1.0f, 0.0f}, {1, 1.25f, 1.25f},
      {2, 0.2f, 10.0f}, {2, 1.9f, 20.0f}, {2, 1.0f, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "clip " << c.clip << " at " << c.time);
    AnimPose pose = vesk_anim::make_pose(present_rest(1), 1);
    vesk_anim::sample_clip_into(pose, library.source(), c.clip, c.time);
    // This has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(pose.samples[0]);
    EXPECT_FLOAT_EQ(pose.samples[0]->translation.x, c.x);
    EXPECT_TRUE(pose.written[0]);
  }
}

// One clip carries three tracks: a rotation with two keys, a track for a joint the skeleton lacks,
// and a track with a single key. Joint 2 has no track, so it shows what sampling leaves alone.
TEST(LibraryClipSampling, WritesTrackedJointsOnlyAndBlendsRotationsTheShortWay) {
  const float h = std::sqrt(0.5f);
  std::vector<vesk_anim::SkeletonJoint> skeleton(3);
  // The skeleton's rest differs here from the pose's own sample, which is 0. The last check can
  // then tell whether an untracked joint keeps the pose's value or is reset to the skeleton's 7.
  skeleton[2].rest.translation = {7.0f, 0.0f, 0.0f};
  // The second key is a quarter turn about z written with a negative w: the short way passes
  // through the eighth turn.
  const vesk_anim::JointTrack turn{.keys = {{.time = 0.0f, .transform = {}},
                                            {.time = 1.0f, .transform = {.rotation = {0.0f, 0.0f, -h, -h}}}},
                                   .joint = 0};
  // Joint 9 lies past the three joints, so the track must be ignored without an out-of-range write
  // and without stopping the track after it.
  const vesk_anim::JointTrack past_skeleton{.keys = {key_at_x(0.0f, 1.0f)}, .joint = 9};
  const vesk_anim::JointTrack one_key{.keys = {key_at_x(0.3f, 5.0f)}, .joint = 1};
  const std::vector<vesk_anim::AnimClip> clips = {{.tracks = {turn, past_skeleton, one_key}, .duration = 1.0f}};
  const vesk_anim::AnimatorSource source = vesk_anim::LibrarySource{skeleton, clips};

  AnimPose pose = vesk_anim::make_pose(present_rest(3), 3);
  vesk_anim::sample_clip_into(pose, source, 0, 0.5f);
  // Comparing the whole vector also pins its length at three, so the track for joint 9 must not
  // have grown it.
  EXPECT_EQ(pose.written, (std::vector<bool>{true, true, false}));
  const Quat r = pose.samples[0]->rotation;
  // A quaternion stores half the angle: the midpoint of a quarter turn is an eighth turn of pi/4,
  // hence the sine and cosine of pi/8. Taking the keys as written, without flipping the sign of
  // the second, would turn the long way round.
  EXPECT_NEAR(r.z, std::sin(std::numbers::pi_v<float> / 8.0f), 1e-6f);
  EXPECT_NEAR(r.w, std::cos(std::numbers::pi_v<float> / 8.0f), 1e-6f);
  EXPECT_FLOAT_EQ(pose.samples[1]->translation.x, 5.0f);
  EXPECT_TRUE(pose.samples[2]->weights.empty());
  EXPECT_EQ(pose.samples[2]->translation.x, 0.0f) << "an untracked joint keeps the pose's sample";
}

model::AnimationChannel channel(std::uint64_t node, model::ChannelPath path, model::Interpolation interpolation,
                                std::vector<float> times, model::AnimationChannelOutputs output) {
  return {.node = node, .path = path, .interpolation = interpolation, .times = std::move(times), .output = std::move(output)};
}

// Samples a clip holding just this channel into a pose with one joint, so the channel must target
// node 0 for its result to show. The result is returned by value because the pose ends with the
// call, and the written flag is copied out for the same reason.
JointSample sample_one_channel(const model::AnimationChannel& c, float time, bool* written = nullptr) {
  const std::vector<model::GltfAnimation> animations = {{.channels = {c}, .duration = 1.0f}};
  AnimPose pose = vesk_anim::make_pose(present_rest(1), 1);
  vesk_anim::sample_clip_into(pose, vesk_anim::GltfSource{animations}, 0, time);
  if (written) *written = pose.written[0];
  return *pose.samples[0];
}

TEST(ModelClipSampling, StepLinearAndCubicSplineValues) {
  using model::ChannelPath;
  using model::Interpolation;
  const model::Vec3Keys two_keys{{{0.0f, 0.0f, 0.0f}, {4.0f, 8.0f, 0.0f}}};
  // Keys at 0 (value 0, out-tangent 2) and 1 (in-tangent 0, value 1) in x.
  const model::Vec3Keys spline{{{9.0f, 0, 0}, {0.0f, 0, 0}, {2.0f, 0, 0}, {0.0f, 0, 0}, {1.0f, 0, 0}, {9.0f, 0, 0}}};
  struct Case {
    const char* name;
    model::AnimationChannel channel;
    float time;
    Vec3 translation;
  };
  // The spline case at 0.25 is a cubic Hermite sum: the out-tangent 2 has weight 0.140625 and the
  // end value 1 has weight 0.15625, giving 0.28125 + 0.15625 = 0.4375. The start value and the
  // in-tangent are 0 and add nothing. The key spacing is 1, so the tangents need no scaling.
  const std::vector<Case> cases = {
      {"one key at every time", channel(0, ChannelPath::Translation, Interpolation::Linear, {1.0f}, model::Vec3Keys{{{3, 4, 5}}}), 7.0f, {3, 4, 5}},
      {"one key before it", channel(0, ChannelPath::Translation, Interpolation::Linear, {1.0f}, model::Vec3Keys{{{3, 4, 5}}}), -2.0f, {3, 4, 5}},
      {"step holds the earlier key", channel(0, ChannelPath::Translation, Interpolation::Step, {0.0f, 1.0f}, two_keys), 0.99f, {0, 0, 0}},
      {"step at the last key", channel(0, ChannelPath::Translation, Interpolation::Step, {0.0f, 1.0f}, two_keys), 1.0f, {4, 8, 0}},
      {"linear between keys", channel(0, ChannelPath::Translation, Interpolation::Linear, {0.0f, 1.0f}, two_keys), 0.25f, {1, 2, 0}},
      {"no wrapping past the end", channel(0, ChannelPath::Translation, Interpolation::Linear, {0.0f, 1.0f}, two_keys), 3.0f, {4, 8, 0}},
      {"cubic spline", channel(0, ChannelPath::Translation, Interpolation::CubicSpline, {0.0f, 1.0f}, spline), 0.25f, {0.4375f, 0, 0}},
      {"a NaN time holds the first key", channel(0, ChannelPath::Translation, Interpolation::Linear, {0.0f, 1.0f}, two_keys), std::nanf(""), {0, 0, 0}},
      {"cubic spline past the end holds the value", channel(0, ChannelPath::Translation, Interpolation::CubicSpline, {0.0f, 1.0f}, spline), 2.0f, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool written = false;
    const JointSample s = sample_one_channel(c.channel, c.time, &written);
    // The flag must be set even when the time lies outside the keys or is NaN, because a held key
    // still counts as a write.
    EXPECT_TRUE(written);
    EXPECT_NEAR(s.translation.x, c.translation.x, 1e-6f);
    EXPECT_NEAR(s.translation.y, c.translation.y, 1e-6f);
    EXPECT_NEAR(s.translation.z, c.translation.z, 1e-6f);
  }
}

TEST(ModelClipSampling, NearlyOppositeQuaternionKeysTakeTheShortNormalisedPath) {
  // dot(a, b) = −0.99999995: b is a about as far from −a as a float quaternion can be.
  const float w = -0.99999995f;
  // Chosen so that x and w form a unit quaternion; x comes out at about 0.000345.
  const float x = std::sqrt(1.0f - w * w);
  const auto c = channel(0, model::ChannelPath::Rotation, model::Interpolation::Linear, {0.0f, 1.0f},
                         model::QuatKeys{{{0, 0, 0, 1}, {x, 0, 0, w}}});
  const Quat r = sample_one_channel(c, 0.5f).rotation;
  // Halfway along the short way: next to the identity, not a half turn away from both keys.
  const float length = std::sqrt(x * x / 4.0f + (1.0f - w) * (1.0f - w) / 4.0f);
  // The short way negates b to (-x, 0, 0, -w), and its average with the identity is (-x/2, 0, 0,
  // (1 - w)/2), divided here by its length. Averaging without the negation would leave about (x/2,
  // 0, 0, 0), which normalises to a half turn about x.
  EXPECT_NEAR(r.x, -x / 2.0f / length, 1e-5f);
  EXPECT_NEAR(r.w, (1.0f - w) / 2.0f / length, 1e-6f);
  EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.w));
}

TEST(ModelClipSampling, QuaternionSlerpAndSplineResultsAreUnitOrIdentity) {
  const float h = std::sqrt(0.5f);
  const auto slerp = channel(0, model::ChannelPath::Rotation, model::Interpolation::Linear, {0.0f, 1.0f},
                             model::QuatKeys{{{0, 0, 0, 1}, {0, 0, h, h}}});
  const Quat eighth = sample_one_channel(slerp, 0.5f).rotation;
  EXPECT_NEAR(eighth.z, std::sin(std::numbers::pi_v<float> / 8.0f), 1e-6f);
  EXPECT_NEAR(eighth.w, std::cos(std::numbers::pi_v<float> / 8.0f), 1e-6f);

  // Every spline value and tangent zero: the result has no length and becomes the identity.
  const auto vanishing = channel(0, model::ChannelPath::Rotation, model::Interpolation::CubicSpline, {0.0f, 1.0f},
                                 model::QuatKeys{std::vector<model::Float4>(6, model::Float4{0, 0, 0, 0})});
  // Exact equality also rules out a division by the zero length, as NaN never compares equal. The
  // six zeros are three spline elements for each of two keys.
  EXPECT_EQ(sample_one_channel(vanishing, 0.5f).rotation, (Quat{0, 0, 0, 1}));
}

TEST(ModelClipSampling, MorphWeightsReplaceTheSampleList) {
  // The values lie flat, width numbers per key: {0, 1} at time 0 and {1, 0} at time 2. Time 0.5 is
  // a quarter of the way, so the weights are {0.25, 0.75}. The sample starts with no weights, so
  // the list must take its length from the channel.
  const auto c = channel(0, model::ChannelPath::Weights, model::Interpolation::Linear, {0.0f, 2.0f},
                         model::WeightKeys{.width = 2, .values = {0.0f, 1.0f, 1.0f, 0.0f}});
  EXPECT_EQ(sample_one_channel(c, 0.5f).weights, (std::vector<float>{0.25f, 0.75f}));
}

// Each channel has one defect: its target, an output type that does not fit its path, or too few
// outputs for its keys. The weights case holds three numbers, as many as a translation needs, so
// the type alone must rule it out. A spline with two keys needs six elements and gets two.
TEST(ModelClipSampling, SkipsChannelsItCannotApply) {
  using model::ChannelPath;
  using model::Interpolation;
  struct Case {
    const char* name;
    model::AnimationChannel channel;
  };
  const std::vector<Case> cases = {
      {"node past the pose", channel(3, ChannelPath::Translation, Interpolation::Linear, {0.0f}, model::Vec3Keys{{{1, 1, 1}}})},
      {"node absent from the pose", channel(1, ChannelPath::Translation, Interpolation::Linear, {0.0f}, model::Vec3Keys{{{1, 1, 1}}})},
      {"rotation path with vector outputs", channel(0, ChannelPath::Rotation, Interpolation::Linear, {0.0f}, model::Vec3Keys{{{1, 1, 1}}})},
      {"translation path with weights", channel(0, ChannelPath::Translation, Interpolation::Linear, {0.0f}, model::WeightKeys{3, {1, 1, 1}})},
      {"fewer outputs than keys", channel(0, ChannelPath::Translation, Interpolation::Linear, {0.0f, 1.0f}, model::Vec3Keys{{{1, 1, 1}}})},
      {"spline with one element per key", channel(0, ChannelPath::Translation, Interpolation::CubicSpline, {0.0f, 1.0f}, model::Vec3Keys{{{1, 1, 1}, {1, 1, 1}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<model::GltfAnimation> animations = {{.channels = {c.channel}, .duration = 1.0f}};
    // Entry 1 is absent and the pose has two entries, which makes node 1 absent and node 3 out of
    // range.
    std::vector<std::optional<JointSample>> rest = {JointSample{}, std::nullopt};
    AnimPose pose = vesk_anim::make_pose(rest, 2);
    vesk_anim::sample_clip_into(pose, vesk_anim::GltfSource{animations}, 0, 0.5f);
    // The expected value is a fresh pose from the same rest, so a skipped channel must not leave a
    // partial write behind.
    EXPECT_EQ(pose, vesk_anim::make_pose(rest, 2));
  }
}

}  // namespace clip_sampling_test
