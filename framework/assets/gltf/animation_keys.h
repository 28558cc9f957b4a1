#pragma once
// The animator's uniform view of one output element of a channel: a short list of floats, and
// such a list read as a rotation. Both run per channel and per frame, so they check nothing: the
// import has already matched the element count to the keys, and the sampler asks only for keys
// that bracket the sample time.
#include <cstddef>
#include <span>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"
#include "framework/math/vector.h"

namespace vesk_assets::gltf {

// A new list holding element `element`: 3 floats of a vector key, 4 of a rotation key, or the
// `width` weights starting at element * width (none when the width is 0). The element must exist.
std::vector<float> channel_key_values(const model::AnimationChannelOutputs& outputs, std::size_t element);

// The first four floats as x, y, z, w, not normalised; `values` holds at least four.
vesk_math::Quat quat_from_values(std::span<const float> values);

}  // namespace vesk_assets::gltf
