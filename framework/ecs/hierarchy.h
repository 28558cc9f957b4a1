#pragma once
// World-space matrices along the ChildOf hierarchy: every entity with a local Transform3d gets a
// GlobalMatrix equal to its nearest ancestor's matrix times its own local matrix. The propagation
// recomputes archetype by archetype, parents before children, only the 256-row chunks whose local
// transforms changed since its previous run unless the parent moved or changed, and writes a matrix
// only when one of its floats differs, so that readers' change detection sees real changes only.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "framework/base/type_identity.h"
#include "framework/ecs/query_state.h"
#include "framework/ecs/schedule/phase.h"
#include "framework/ecs/tick.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"
#include "framework/math/vector.h"

namespace vesk_ecs::hierarchy {

struct GlobalMatrix {
  vesk_math::Mat4 matrix = vesk_math::Mat4::identity();
  friend bool operator==(const GlobalMatrix&, const GlobalMatrix&) = default;
};

}  // namespace vesk_ecs::hierarchy

template <>
struct vesk::TypeName<vesk_ecs::hierarchy::GlobalMatrix> : vesk::NamedAs<"vesk_ecs::hierarchy::GlobalMatrix"> {};

namespace vesk_ecs::hierarchy {

// P × L: each column of the result is P applied to the same column of L.
vesk_math::Mat4 multiply(const vesk_math::Mat4& p, const vesk_math::Mat4& l);

// Which ancestor an archetype's matrices were last computed from.
struct ParentLink {
  std::uint32_t has_parent = 0;
  std::uint32_t parent_index = 0;
  std::uint32_t parent_generation = 0;
  friend bool operator==(const ParentLink&, const ParentLink&) = default;
};

struct PropagationState {
  // Entities with a Transform3d and no GlobalMatrix yet.
  QueryState missing_matrix;
  FragmentId transform = 0;
  FragmentId global_matrix = 0;
  // (ChildOf, any target).
  std::uint64_t child_of_any = 0;
  // Archetype generation to the parent its matrices came from.
  std::unordered_map<std::uint64_t, ParentLink, U64KeyHash> parent_cache;
  Tick last_run = 0;
};

struct PropagationStats {
  std::uint64_t chunks_visited = 0;
  std::uint64_t chunks_recomputed = 0;
  std::uint64_t matrices_written = 0;
};

// What an installed system keeps between runs: its state, made on the first run.
struct GlobalMatrixPropagation {
  std::optional<PropagationState> state;
  // The last run's counts, for probes.
  PropagationStats last_stats;
};

// One run over the whole world.
void propagate_global_matrices(World& world, GlobalMatrixPropagation& propagation);

// Adds propagate_global_matrices as an exclusive system of `phase`, with its own state.
void install_global_matrix_propagation(World& world, Phase phase);

}  // namespace vesk_ecs::hierarchy
