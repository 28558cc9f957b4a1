#pragma once
// The fragment types the ECS benchmarks store: Part<N> holds one Transform3d, Marker nothing.
#include <cstddef>

#include "framework/base/type_identity.h"
#include "framework/math/transform.h"

namespace bench_ecs {

template <int N>
struct Part {
  vesk_math::Transform3d value;
};
struct Marker {};

}  // namespace bench_ecs

template <>
struct vesk::TypeName<bench_ecs::Part<0>> : vesk::NamedAs<"bench_ecs::Part<0>"> {};
template <>
struct vesk::TypeName<bench_ecs::Part<1>> : vesk::NamedAs<"bench_ecs::Part<1>"> {};
template <>
struct vesk::TypeName<bench_ecs::Part<2>> : vesk::NamedAs<"bench_ecs::Part<2>"> {};
template <>
struct vesk::TypeName<bench_ecs::Part<3>> : vesk::NamedAs<"bench_ecs::Part<3>"> {};
template <>
struct vesk::TypeName<bench_ecs::Marker> : vesk::NamedAs<"bench_ecs::Marker"> {};

namespace bench_ecs {

// A value that differs per row, so that no copy can be folded away.
inline vesk_math::Transform3d transform_at(std::size_t i) {
  vesk_math::Transform3d value;
  value.translation.x = static_cast<float>(i);
  return value;
}

}  // namespace bench_ecs
