/*
 * Samples animator poses from a tiny rig whose clips move joints along x only, so that each blend
 * can be read off as one number. A rig object holds the skeleton, clips and rest pose and passes
 * layers, pending writes and an optional remap to the sampler. The tests cover layers, states and
 * blend spaces, then the remap that follows blending, and last the blend of two single samples.
 * Besides the values they check the written flags, which tell a joint that was animated from one
 * still at rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/anim/clip_sampling.h"

namespace animator_pose_test {

using vesk_anim::AnimatorLayer;
using vesk_anim::AnimatorState;
using vesk_anim::AnimPose;
using vesk_anim::JointSample;

// Translation x carries the test value; the key's other fields keep their defaults.
vesk_anim::Keyframe x_key(float time, float x) { return {.time = time, .transform = {.translation = {x, 0.0f, 0.0f}}}; }

// Three joints. "two" and "four" move every joint's x with the clip time (durations 2 and 4);
// "at one" and "at three" hold every joint at x = 1 and x = 3.
struct ThreeJoints {
  std::vector<vesk_anim::SkeletonJoint> skeleton = std::vector<vesk_anim::SkeletonJoint>(3);
  std::vector<vesk_anim::AnimClip> clips;
  // The rest pose has x = 0 throughout, so a joint that nothing wrote reads as 0.
  std::vector<std::optional<JointSample>> rest = std::vector<std::optional<JointSample>>(3, JointSample{});

  ThreeJoints() {
    // Gives joints 0 to 2 the same keys, so any difference between them in a result comes from
    // masks or remaps.
    const auto tracks = [](std::vector<vesk_anim::Keyframe> keys) {
      std::vector<vesk_anim::JointTrack> all;
      for (std::uint16_t j = 0; j < 3; ++j) all.push_back({.keys = keys, .joint = j});
      return all;
    };
    // A clip with a single key gives that key's value at any time, which keeps timing out of the
    // layer tests.
    clips = {
        {.name = "two", .tracks = tracks({x_key(0, 0), x_key(2, 2)}), .duration = 2.0f},
        {.name = "four", .tracks = tracks({x_key(0, 0), x_key(4, 4)}), .duration = 4.0f},
        {.name = "at one", .tracks = tracks({x_key(0, 1)}), .duration = 1.0f},
        {.name = "at three", .tracks = tracks({x_key(0, 3)}), .duration = 1.0f},
    };
  }
  vesk_anim::AnimatorSource source() const { return vesk_anim::LibrarySource{skeleton, clips}; }

  AnimPose sample(const std::vector<AnimatorLayer>& layers, const std::set<std::uint64_t>* pending = nullptr,
                  const vesk_anim::PoseRemap* remap = nullptr) const {
    return vesk_anim::sample_animator_pose({.layers = layers, .pending_writes = pending, .remap = remap}, source(), rest, 3);
  }
};

AnimatorState playing(vesk_anim::AnimMotion motion, float weight = 1.0f, float time = 0.0f) {
  return {.motion = std::move(motion), .time = time, .weight = weight};
}

// The name is looked up at sampling time, so a motion may name a clip that doesn't exist; some
// cases rely on that.
vesk_anim::AnimMotion clip(const char* name) { return vesk_anim::Clip{vesk_anim::ClipName{name}}; }

std::vector<float> xs(const AnimPose& pose) {
  std::vector<float> out;
  // An absent sample becomes NaN, which equals nothing, not even itself, so it can't pass for an
  // expected number.
  for (const auto& s : pose.samples) out.push_back(s ? s->translation.x : NAN);
  return out;
}

TEST(AnimatorPose, LayersOverrideThroughTheirJointMasks) {
  const ThreeJoints rig;
  AnimatorLayer base{.states = {playing(clip("at one"))}};
  // The mask has two entries for three joints; joints past its end count as 0.
  AnimatorLayer masked{.states = {playing(clip("at three"))}, .joint_mask = std::vector<float>{1.0f, 0.5f}};
  AnimatorLayer half_weight{.states = {playing(clip("at three"))}, .weight = 0.5f};
  AnimatorLayer silent{.states = {playing(clip("at three"))}, .weight = 0.0f};
  struct Case {
    const char* name;
    std::vector<AnimatorLayer> layers;
    std::vector<float> x;
    std::vector<bool> written;
  };
  // Worked from base x = 1 and masked x = 3: joint 0 takes all of 3, joint 1 gets 1 + 0.5 × 2 = 2,
  // and joint 2 keeps 1. Without a base the same mask blends from the rest value 0, giving 3 and
  // 1.5, and leaves joint 2 unwritten. A half-weight layer gives 2 everywhere.
  const std::vector<Case> cases = {
      {"mask [1, 0.5] over three joints", {base, masked}, {3.0f, 2.0f, 1.0f}, {true, true, true}},
      {"masked layer alone leaves joint 2 unwritten", {masked}, {3.0f, 1.5f, 0.0f}, {true, true, false}},
      {"layer weight scales the override", {base, half_weight}, {2.0f, 2.0f, 2.0f}, {true, true, true}},
      {"a layer of weight 0 is skipped", {base, silent}, {1.0f, 1.0f, 1.0f}, {true, true, true}},
      {"no layers", {}, {0.0f, 0.0f, 0.0f}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnimPose pose = rig.sample(c.layers);
    EXPECT_EQ(xs(pose), c.x);
    EXPECT_EQ(pose.written, c.written);
  }
}

TEST(AnimatorPose, StatesCrossFadeAndBlendSpacesShareOnePhase) {
  const ThreeJoints rig;
  vesk_anim::BlendSpace1d two_and_four{.samples = {{"two", 0.0f}, {"four", 1.0f}}};
  struct Case {
    const char* name;
    AnimatorLayer layer;
    float x;
    bool written;
  };
  // The fades are weighted means: 0.25 × 1 + 0.75 × 3 = 2.5. A state whose clip is missing still
  // takes its share, with the rest value 0, so 0.5 × 3 + 0.5 × 0 = 1.5. When no state finds a
  // clip, the joint stays unwritten.
  const std::vector<Case> cases = {
      // D = 0.5 × 2 + 0.5 × 4 = 3; time 1.5 is phase 0.5: clip times 1 and 2, blended halfway.
      {"1D space at phase one half", {.states = {playing(two_and_four, 1.0f, 1.5f)}, .params = {0.5f, 0.0f}}, 1.5f, true},
      {"cross-fade of two states", {.states = {playing(clip("at one"), 0.25f), playing(clip("at three"), 0.75f)}}, 2.5f, true},
      {"a state with no clip fades against the rest pose", {.states = {playing(clip("at three"), 0.5f), playing(clip("missing"), 0.5f)}}, 1.5f, true},
      {"a state of weight 0 takes no share", {.states = {playing(clip("at three"), 0.0f), playing(clip("at one"), 1.0f)}}, 1.0f, true},
      {"only a state with no clip writes nothing", {.states = {playing(clip("missing"))}}, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnimPose pose = rig.sample({c.layer});
    // Joint 0 stands for all three, since the clips move them alike.
    EXPECT_FLOAT_EQ(pose.samples[0]->translation.x, c.x);
    EXPECT_EQ(pose.written[0], c.written);
  }
}

TEST(AnimatorPose, PendingWritesMarkJointsWithinThePose) {
  const ThreeJoints rig;
  // Without layers, the pending set alone decides the flags. Joint 1 is marked, and 99 is past the
  // three joints and has to be ignored.
  const std::set<std::uint64_t> pending = {1, 99};
  const AnimPose pose = rig.sample({}, &pending);
  EXPECT_EQ(pose.written, (std::vector<bool>{false, true, false}));
}

TEST(AnimatorPose, RemapTurnsFromRestIntoToRest) {
  const float h = std::sqrt(0.5f);
  // Joints 0 and 2 start exactly at this transform, so after the remap they must sit on their
  // target whatever lies between.
  const vesk_math::Transform3d from{.translation = {1, 0, 0}, .rotation = {0, 0, 0, 1}, .scale = {2, 2, 2}};
  // The target turns 90 degrees about z and has uneven scales, one of them negative, so a lost
  // sign or swapped axis would show.
  const vesk_math::Transform3d to{.translation = {3, 1, 0}, .rotation = {0, 0, h, h}, .scale = {4, 1, -2}};
  const JointSample at_from{.rotation = from.rotation, .translation = from.translation, .scale = from.scale};
  std::vector<std::optional<JointSample>> rest = {at_from, std::nullopt, at_from};
  AnimPose pose = vesk_anim::make_pose(rest, 3);
  // Joint 0 sits at from_rest; joint 1 is absent; 7 lies past the pose; joint 2 has no to_rest
  // entry and is remapped onto the identity.
  const vesk_anim::PoseRemap remap{.joints = {0, 1, 7, 2}, .from_rest = {from, from, from, from}, .to_rest = {to, to, to}};
  vesk_anim::apply_pose_remap(pose, remap);

  const JointSample& j0 = *pose.samples[0];
  EXPECT_FLOAT_EQ(j0.translation.x, 3.0f);
  EXPECT_FLOAT_EQ(j0.translation.y, 1.0f);
  EXPECT_FLOAT_EQ(j0.scale.x, 4.0f);
  EXPECT_FLOAT_EQ(j0.scale.y, 1.0f);
  // A mirrored target axis must keep its negative scale.
  EXPECT_FLOAT_EQ(j0.scale.z, -2.0f);
  EXPECT_NEAR(j0.rotation.z, h, 1e-6f);
  EXPECT_NEAR(j0.rotation.w, h, 1e-6f);
  // An absent sample stays absent; the remap must not invent one.
  EXPECT_FALSE(pose.samples[1].has_value());
  const JointSample& j2 = *pose.samples[2];
  // The three lists are matched by position, not by joint number: joint 2 is the fourth entry,
  // which has a from-rest but no to-rest. Its x goes from 1 to 0 and its scale from 2 to 1.
  EXPECT_FLOAT_EQ(j2.translation.x, 0.0f);
  EXPECT_FLOAT_EQ(j2.scale.x, 1.0f);
  // Remapped joints count as written even though no clip touched them.
  EXPECT_EQ(pose.written[0], true);
  EXPECT_EQ(pose.written[2], true);
}

TEST(AnimatorPose, RemapAppliesAfterBlendingAndAZeroRestScaleKeepsItsSign) {
  const ThreeJoints rig;
  AnimatorLayer layer{.states = {playing(clip("at one"))}};
  const vesk_math::Transform3d from{.translation = {1, 0, 0}, .scale = {0.0f, -0.0f, 1.0f}};
  const vesk_math::Transform3d to{.translation = {5, 0, 0}, .scale = {1e-6f, 1e-6f, 1.0f}};
  const vesk_anim::PoseRemap remap{.joints = {1}, .from_rest = {from}, .to_rest = {to}};
  const AnimPose pose = rig.sample({layer}, nullptr, &remap);
  // The clip gives x = 1, which is the from-rest position, and the remap takes it to 5. Remapping
  // before the blend would let the clip write 1 over the result.
  EXPECT_FLOAT_EQ(pose.samples[1]->translation.x, 5.0f);
  EXPECT_FLOAT_EQ(pose.samples[1]->scale.x, 1.0f);
  EXPECT_FLOAT_EQ(pose.samples[1]->scale.y, -1.0f);
  // Joint 0 is not listed in the remap, so it keeps the clip's value.
  EXPECT_FLOAT_EQ(pose.samples[0]->translation.x, 1.0f);
}

TEST(AnimatorPoseDeathTest, ARemapShortOfFromRestStops) {
  AnimPose pose = vesk_anim::make_pose(std::vector<std::optional<JointSample>>(2, JointSample{}), 2);
  // A missing to-rest entry falls back to the identity, but a from-rest list shorter than the
  // joint list stops the process.
  const vesk_anim::PoseRemap remap{.joints = {0, 1}, .from_rest = {vesk_math::Transform3d{}}};
  EXPECT_DEATH(vesk_anim::apply_pose_remap(pose, remap), "pose remap has 1 from-rest transforms for 2 joints");
}

TEST(JointBlend, LerpsShortWayRotationsAndWeightsOfEqualLength) {
  const float h = std::sqrt(0.5f);
  const JointSample into{.rotation = {0, 0, 0, 1}, .weights = {0.0f, 1.0f}, .translation = {0, 0, 0}, .scale = {1, 1, 1}};
  // This rotation is the negated form of a quarter turn about z. Its dot product with the identity
  // is negative, so it has to be flipped before mixing.
  const JointSample from{.rotation = {0, 0, -h, -h}, .weights = {1.0f, 0.0f}, .translation = {4, 0, 0}, .scale = {3, 1, 1}};
  JointSample quarter = into;
  // Blends into the first argument in place: a quarter of the way gives x = 0.25 × 4 = 1 and scale
  // 1 + 0.25 × 2 = 1.5.
  vesk_anim::blend_joint(quarter, from, 0.25f);
  EXPECT_FLOAT_EQ(quarter.translation.x, 1.0f);
  EXPECT_FLOAT_EQ(quarter.scale.x, 1.5f);
  EXPECT_EQ(quarter.weights, (std::vector<float>{0.25f, 0.75f}));
  EXPECT_GT(quarter.rotation.z, 0.0f) << "the negated key is blended, not the long way";
  // Mixing the components alone would leave a length of about 0.94, so this checks that the result
  // is a unit quaternion.
  EXPECT_NEAR(quarter.rotation.x * quarter.rotation.x + quarter.rotation.y * quarter.rotation.y +
                  quarter.rotation.z * quarter.rotation.z + quarter.rotation.w * quarter.rotation.w,
              1.0f, 1e-6f);

  JointSample other_width = into;
  JointSample three_weights = from;
  three_weights.weights = {1.0f, 1.0f, 1.0f};
  vesk_anim::blend_joint(other_width, three_weights, 0.5f);
  // Two weights can't be paired with three, so the target keeps its own.
  EXPECT_EQ(other_width.weights, into.weights);

  JointSample whole = into;
  // At a full weight the other sample is taken whole, including weights of a different length that
  // a partial blend would leave out.
  vesk_anim::blend_joint(whole, three_weights, 1.0f);
  EXPECT_EQ(whole, three_weights);
}

}  // namespace animator_pose_test
