/*
 * Copies one element out of whichever key list a channel holds, so that vector, rotation and
 * weight channels can be handled alike as lists of floats, and reads four such floats as a
 * quaternion.
 */
#include "framework/assets/gltf/animation_keys.h"

#include <variant>

#include "framework/base/overloaded.h"

namespace vesk_assets::gltf {

std::vector<float> channel_key_values(const model::AnimationChannelOutputs& outputs, std::size_t element) {
  return std::visit(
      vesk::Overloaded{
          [element](const model::Vec3Keys& keys) {
            const model::Float3& v = keys.values[element];
            return std::vector<float>(v.begin(), v.end());
          },
          [element](const model::QuatKeys& keys) {
            const model::Float4& q = keys.values[element];
            return std::vector<float>(q.begin(), q.end());
          },
          [element](const model::WeightKeys& keys) {
            // Weights lie flat: with width 3, element 2 covers floats 6 to 8. A width of 0 gives
            // an empty range.
            const auto first = keys.values.begin() + static_cast<std::ptrdiff_t>(element * keys.width);
            return std::vector<float>(first, first + static_cast<std::ptrdiff_t>(keys.width));
          },
      },
      outputs);
}

vesk_math::Quat quat_from_values(std::span<const float> values) { return {values[0], values[1], values[2], values[3]}; }

}  // namespace vesk_assets::gltf
