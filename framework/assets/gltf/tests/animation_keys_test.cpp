// The animator's key access: one output element as a list of its own size, and a rotation from
// the first four floats of a list.
#include <gtest/gtest.h>

#include "framework/assets/gltf/animation_keys.h"

namespace vesk_assets::gltf {
namespace animation_keys_test {

TEST(GltfAnimationKeys, OneElementAsItsOwnList) {
  struct Case {
    const char* name;
    model::AnimationChannelOutputs outputs;
    std::size_t element;
    std::vector<float> expected;
  };
  const std::vector<Case> cases{
      {"second vector", model::Vec3Keys{{{1, 2, 3}, {4, 5, 6}}}, 1, {4, 5, 6}},
      {"second quaternion", model::QuatKeys{{{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}}}, 1, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"weights of element 1", model::WeightKeys{2, {0.1f, 0.2f, 0.3f, 0.4f}}, 1, {0.3f, 0.4f}},
      {"weights of width 0", model::WeightKeys{0, {}}, 5, {}},
  };
  for (const Case& c : cases) {
    const std::vector<float> values = channel_key_values(c.outputs, c.element);
    EXPECT_EQ(values, c.expected) << c.name;
    EXPECT_EQ(values.capacity(), values.size()) << c.name;
  }
}

TEST(GltfAnimationKeys, QuaternionFromTheFirstFourValues) {
  const std::vector<float> values{1, 2, 3, 4, 5};
  EXPECT_EQ(quat_from_values(values), (vesk_math::Quat{1, 2, 3, 4}));  // not normalised
}

}  // namespace animation_keys_test
}  // namespace vesk_assets::gltf
