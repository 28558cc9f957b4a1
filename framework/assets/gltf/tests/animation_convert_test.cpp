// Animation conversion: which channels are skipped and which refused, key time rules, output
// shaping by path (vectors, unit quaternions, flat weights), element counts and the duration.
#include <gtest/gtest.h>

#include <limits>
#include <variant>

#include "framework/assets/gltf/animation_convert.h"
#include "framework/assets/gltf/tests/animation_fixture.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace vesk_assets::gltf {
namespace animation_convert_test {

using animation_fixture::AccessorData;
using animation_fixture::floats;
using model::ChannelPath;
using model::Interpolation;

// The test document holds its one animation at index 0, so a 1 in a message or warning can only
// come from this argument, not from the array position.
constexpr Index kAnimation = 1;  // the converted animation's position in the document
// Valid targets are nodes 0 to 4. The same count builds the document's nodes and goes to the
// converter, so node 5 is the first one out of range.
constexpr std::size_t kNodes = 5;

// Both parts are compared whole, so a case that lists no warnings also claims that none were
// raised.
struct Converted {
  model::GltfAnimation animation;
  std::vector<model::GltfWarning> warnings;
};

// The alternative held by expected picks the check: Converted for success, a string for refusal.
// The string starts at the channel index, because check_animations puts "animation 1 channel " in
// front of it. Accessors are numbered by their place in the list, which is how samplers in the
// JSON name them.
struct Case {
  const char* name;
  std::vector<AccessorData> accessors;
  std::string animation;  // JSON
  std::variant<Converted, std::string> expected;
};

// A failed ASSERT returns from this function, so the remaining cases of the table are not run,
// while a failed EXPECT lets the loop go on.
void check_animations(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const animation_fixture::AccessorDocument document(
        c.accessors, {animation_fixture::empty_nodes(kNodes), "\"animations\":[" + c.animation + "]"});
    // Guards animations[0] below: when the fixture cannot parse its JSON, it records a failure and
    // leaves a default root.
    ASSERT_EQ(document.root().animations.size(), 1u) << c.name;
    std::vector<model::GltfWarning> warnings;
    const auto animation = convert_animation(document.root(), document.buffers(), kNodes, kAnimation,
                                             document.root().animations[0], warnings);
    // A refusal is checked by its text alone; warnings gathered before it are not compared.
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      EXPECT_EQ(gltf_fixture::outcome(animation), "animation 1 channel " + *text) << c.name;
      continue;
    }
    ASSERT_TRUE(animation) << c.name << ": " << gltf_fixture::outcome(animation);
    const Converted& expected = std::get<Converted>(c.expected);
    EXPECT_EQ(*animation, expected.animation) << c.name;
    EXPECT_EQ(warnings, expected.warnings) << c.name;
  }
}

// One channel on node 2 over sampler 0 of accessors 0 (input) and 1 (output).
std::string one_channel(const std::string& path, const std::string& interpolation = "LINEAR") {
  return R"({"channels":[{"sampler":0,"target":{"node":2,"path":")" + path + R"("}}],)" +
         R"("samplers":[{"input":0,"output":1,"interpolation":")" + interpolation + R"("}]})";
}

// The node is fixed at 2 to match one_channel, so JSON written out in a case must also target node
// 2 in the channels it expects to be converted.
model::AnimationChannel channel(ChannelPath path, std::vector<float> times, model::AnimationChannelOutputs output,
                                Interpolation interpolation = Interpolation::Linear) {
  return {2, path, interpolation, std::move(times), std::move(output)};
}

// The name is unset because one_channel writes no "name"; a case with a named animation builds its
// GltfAnimation directly.
Converted animation_of(std::vector<model::AnimationChannel> channels, float duration,
                       std::vector<model::GltfWarning> warnings = {}) {
  return {model::GltfAnimation{std::nullopt, std::move(channels), duration}, std::move(warnings)};
}

// Skipping comes before the sampler lookup: the skipped channels name sampler 9, which no document
// here defines, and still cause only a warning. Paths are matched by case, so "Rotation" is
// unknown. The duration is the latest key time but at least 0: keys at -2 and -1 give 0, and
// channels ending at 1.5 and 3 give 3.
TEST(GltfAnimationConversion, SkippedChannelsAndDuration) {
  const auto times = floats({0, 1.5f});
  const auto moves = floats({1, 2, 3, 4, 5, 6}, "VEC3", 3);
  const model::Vec3Keys moved{{{1, 2, 3}, {4, 5, 6}}};
  check_animations({
      {"an unknown path is skipped, the next channel converted", {times, moves},
       R"({"name":"walk","channels":[{"sampler":9,"target":{"node":0,"path":"pointer"}},)"
       R"({"sampler":0,"target":{"node":2,"path":"translation"}}],"samplers":[{"input":0,"output":1}]})",
       Converted{model::GltfAnimation{"walk", {channel(ChannelPath::Translation, {0, 1.5f}, moved)}, 1.5f},
                 {model::SkippedChannel{kAnimation, 0}}}},
      {"no target node is skipped, its sampler unread", {},
       R"({"channels":[{"sampler":9,"target":{"path":"scale"}},{"sampler":9,"target":{"node":1,"path":"Rotation"}}],)"
       R"("samplers":[]})",
       animation_of({}, 0, {model::SkippedChannel{kAnimation, 0}, model::SkippedChannel{kAnimation, 1}})},
      {"keys before time 0 give duration 0", {floats({-2, -1}), moves}, one_channel("scale"),
       animation_of({channel(ChannelPath::Scale, {-2, -1}, moved)}, 0)},
      {"a single key at 2", {floats({2}), floats({7, 8, 9}, "VEC3", 3)}, one_channel("translation", "STEP"),
       animation_of({channel(ChannelPath::Translation, {2}, model::Vec3Keys{{{7, 8, 9}}}, Interpolation::Step)}, 2)},
      {"the longest channel sets the duration", {times, moves, floats({0, 3}), floats({0, 0, 0, 1, 1, 1}, "VEC3", 3)},
       R"({"channels":[{"sampler":0,"target":{"node":2,"path":"translation"}},)"
       R"({"sampler":1,"target":{"node":2,"path":"scale"}}],)"
       R"("samplers":[{"input":0,"output":1},{"input":2,"output":3,"interpolation":"STEP"}]})",
       animation_of({channel(ChannelPath::Translation, {0, 1.5f}, moved),
                     channel(ChannelPath::Scale, {0, 3}, model::Vec3Keys{{{0, 0, 0}, {1, 1, 1}}}, Interpolation::Step)},
                    3)},
  });
}

// Some cases also fix the order of the checks: node 5 is reported although sampler 0 does not
// exist either, and "linear" is refused although no accessors are defined. For counts, 33 floats
// are 11 VEC3 elements where 4 cubic-spline keys need 12. Seven weights leave a remainder over 2
// keys, whereas zero weights divide evenly and fail only at the element count.
TEST(GltfAnimationConversion, RefusedChannels) {
  const auto moves = floats({1, 2, 3, 4, 5, 6}, "VEC3", 3);
  // The times 0 and infinity do increase strictly, so only the finiteness half of the rule can
  // refuse them.
  const float inf = std::numeric_limits<float>::infinity();
  check_animations({
      {"node 5 of 5", {}, R"({"channels":[{"sampler":0,"target":{"node":5,"path":"scale"}}],"samplers":[]})",
       "0: targets node 5, which does not exist"},
      {"sampler out of range",
       {}, R"({"channels":[{"sampler":1,"target":{"node":0,"path":"scale"}}],"samplers":[{"input":0,"output":0}]})",
       "0: sampler 1 does not exist"},
      {"interpolation compared exactly", {}, one_channel("scale", "linear"), "0: unknown interpolation \"linear\""},
      {"equal key times", {floats({0, 0}), moves}, one_channel("scale"),
       "0: key times must be finite and strictly increasing"},
      {"falling key times", {floats({1, 0}), moves}, one_channel("scale"),
       "0: key times must be finite and strictly increasing"},
      {"an infinite key time", {floats({0, inf}), moves}, one_channel("scale"),
       "0: key times must be finite and strictly increasing"},
      {"no keys", {floats({}), moves}, one_channel("scale"), "0: sampler input has no keys"},
      {"a cubic spline needs three elements per key",
       {floats({0, 1, 2, 3}), floats(std::vector<float>(33, 1.0f), "VEC3", 3)},
       one_channel("translation", "CUBICSPLINE"),
       "0: 11 output elements for 4 keys (3 per key)"},
      {"weights that do not divide", {floats({0, 1}), floats({1, 2, 3, 4, 5, 6, 7})}, one_channel("weights"),
       "0: 7 weight values do not divide into 2 keyframe elements"},
      {"no weights at all", {floats({0, 1}), floats({})}, one_channel("weights"),
       "0: 0 output elements for 2 keys (1 per key)"},
      {"too few vectors", {floats({0, 1, 2}), moves}, one_channel("scale"),
       "0: 2 output elements for 3 keys (1 per key)"},
  });
}

// one_channel takes its output from accessor 1, but only accessor 0 is defined. The accessor's
// message comes back without the channel prefix that check_animations demands, so the conversion
// is called directly here.
TEST(GltfAnimationConversion, AccessorErrorsPassUnchanged) {
  const animation_fixture::AccessorDocument document(
      {floats({0, 1})}, {animation_fixture::empty_nodes(kNodes), "\"animations\":[" + one_channel("scale") + "]"});
  std::vector<model::GltfWarning> warnings;
  EXPECT_EQ(gltf_fixture::outcome(convert_animation(document.root(), document.buffers(), kNodes, kAnimation,
                                                    document.root().animations[0], warnings)),
            "accessor index 1 is out of range (1 defined)");
}

// Rotations are divided by their length: (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8),
// while a zero quaternion has no direction and becomes the identity. Weights have no width of
// their own, so 6 values over 2 keys give 3 per key. A cubic spline has three elements per key, so
// its single key yields three quaternions, each normalised.
TEST(GltfAnimationConversion, OutputsShapedByPath) {
  const auto two_keys = floats({0, 1});
  check_animations({
      {"rotations normalised, too short ones the identity",
       {floats({0, 0.5f, 1}), floats({0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 4}, "VEC4", 4)},
       one_channel("rotation"),
       animation_of({channel(ChannelPath::Rotation, {0, 0.5f, 1},
                             model::QuatKeys{{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0.6f, 0, 0.8f}}})},
                    1)},
      {"a scalar rotation is (x, 0, 0, 0) before normalising", {two_keys, floats({2, -3})}, one_channel("rotation"),
       animation_of({channel(ChannelPath::Rotation, {0, 1}, model::QuatKeys{{{1, 0, 0, 0}, {-1, 0, 0, 0}}})}, 1)},
      {"a VEC4 translation keeps three components", {two_keys, floats({1, 2, 3, 9, 4, 5, 6, 9}, "VEC4", 4)},
       one_channel("translation"),
       animation_of({channel(ChannelPath::Translation, {0, 1}, model::Vec3Keys{{{1, 2, 3}, {4, 5, 6}}})}, 1)},
      {"a VEC2 scale is padded with 0", {two_keys, floats({1, 2, 3, 4}, "VEC2", 2)}, one_channel("scale"),
       animation_of({channel(ChannelPath::Scale, {0, 1}, model::Vec3Keys{{{1, 2, 0}, {3, 4, 0}}})}, 1)},
      {"weights: width from the value count", {two_keys, floats({1, 2, 3, 4, 5, 6})}, one_channel("weights"),
       animation_of({channel(ChannelPath::Weights, {0, 1}, model::WeightKeys{3, {1, 2, 3, 4, 5, 6}})}, 1)},
      {"cubic-spline tangents are normalised too",
       {floats({0}), floats({0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}, "VEC4", 4)},
       one_channel("rotation", "CUBICSPLINE"),
       animation_of({channel(ChannelPath::Rotation, {0}, model::QuatKeys{{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
                             Interpolation::CubicSpline)},
                    0)},
  });
}

}  // namespace animation_convert_test
}  // namespace vesk_assets::gltf
