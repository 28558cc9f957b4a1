#pragma once
// Flat accessor values as fixed-width vectors. Each takes the values and the component count the
// accessor read reported, cuts them into runs of that many (an incomplete last run is dropped),
// keeps the first values of each run up to the vector's width and fills what is missing with 0.
#include <cstddef>
#include <span>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

std::vector<model::Float2> to_vec2_list(std::span<const float> values, std::size_t components);
std::vector<model::Float3> to_vec3_list(std::span<const float> values, std::size_t components);
std::vector<model::Float4> to_vec4_list(std::span<const float> values, std::size_t components);

// Three-component colours with alpha 1.0.
std::vector<model::Float4> extend_to_vec4(std::span<const model::Float3> values);

}  // namespace vesk_assets::gltf
