#pragma once
// The plainest query state: one term reading the fragment with `id`, required.
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/ecs/query_layout.h"
#include "framework/ecs/query_state.h"
#include "framework/ecs/world.h"

namespace vesk_ecs::tests {

inline QueryState reading(const World& world, FragmentId id, std::vector<std::uint64_t> required = {},
                          std::vector<std::uint64_t> excluded = {}) {
  QueryLayout layout;
  QueryLayout::add_term(layout, id, TermAccess::Read, "x");
  return QueryState::create(world, layout, FetchState{{{0, id, FetchRole::Required}}}, std::move(required),
                            std::move(excluded));
}

}  // namespace vesk_ecs::tests
