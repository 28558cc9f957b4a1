/*
 * Cuts flat floats into fixed-width arrays through one template that the three width-specific
 * functions instantiate, and widens three-component colours to four.
 */
#include "framework/assets/gltf/attribute_lists.h"

#include <algorithm>
#include <array>

namespace vesk_assets::gltf {

namespace attribute_lists_detail {

template <std::size_t N>
std::vector<std::array<float, N>> to_vector_list(std::span<const float> values, std::size_t components) {
  std::vector<std::array<float, N>> out;
  // Zero components would divide by zero on the next line, so they give an empty list.
  if (components == 0) return out;
  const std::size_t runs = values.size() / components;
  out.reserve(runs);
  // Keeps the copy inside both the run and the array. Four components into a width of 3 drop the
  // fourth; two into 3 copy two and leave the third at the 0 set by `element{}`.
  const std::size_t kept = std::min(components, N);
  for (std::size_t run = 0; run < runs; ++run) {
    std::array<float, N> element{};
    std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(run * components), kept, element.begin());
    out.push_back(element);
  }
  return out;
}

}  // namespace attribute_lists_detail

std::vector<model::Float2> to_vec2_list(std::span<const float> values, std::size_t components) {
  return attribute_lists_detail::to_vector_list<2>(values, components);
}

std::vector<model::Float3> to_vec3_list(std::span<const float> values, std::size_t components) {
  return attribute_lists_detail::to_vector_list<3>(values, components);
}

std::vector<model::Float4> to_vec4_list(std::span<const float> values, std::size_t components) {
  return attribute_lists_detail::to_vector_list<4>(values, components);
}

std::vector<model::Float4> extend_to_vec4(std::span<const model::Float3> values) {
  std::vector<model::Float4> out;
  out.reserve(values.size());
  for (const model::Float3& v : values) out.push_back({v[0], v[1], v[2], 1.0f});
  return out;
}

}  // namespace vesk_assets::gltf
