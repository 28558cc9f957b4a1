#pragma once
// Small fragment types for the storage tests: Slot<N> carries one float, and registering
// Slot<0>..Slot<N> in order gives Slot<k> the id k.
#include <cstddef>

#include "framework/base/type_identity.h"
#include "framework/ecs/fragments.h"

namespace vesk_ecs::tests {

template <int N>
struct Slot {
  float value = 0.0f;
};
// A zero-sized fragment.
struct Marker {};

}  // namespace vesk_ecs::tests

#define VESK_ECS_TEST_SLOT(N) \
  template <>                 \
  struct vesk::TypeName<vesk_ecs::tests::Slot<N>> : vesk::NamedAs<"vesk_ecs::tests::Slot<" #N ">"> {};
VESK_ECS_TEST_SLOT(0)
VESK_ECS_TEST_SLOT(1)
VESK_ECS_TEST_SLOT(2)
VESK_ECS_TEST_SLOT(3)
VESK_ECS_TEST_SLOT(4)
VESK_ECS_TEST_SLOT(5)
VESK_ECS_TEST_SLOT(6)
VESK_ECS_TEST_SLOT(7)
VESK_ECS_TEST_SLOT(8)
VESK_ECS_TEST_SLOT(9)
#undef VESK_ECS_TEST_SLOT
template <>
struct vesk::TypeName<vesk_ecs::tests::Marker> : vesk::NamedAs<"vesk_ecs::tests::Marker"> {};

namespace vesk_ecs::tests {

// A registry holding Slot<0> to Slot<9> under ids 0 to 9.
inline Fragments ten_slots() {
  Fragments fragments;
  [&]<std::size_t... N>(std::index_sequence<N...>) {
    (register_fragment<Slot<static_cast<int>(N)>>(fragments), ...);
  }(std::make_index_sequence<10>{});
  return fragments;
}

}  // namespace vesk_ecs::tests
