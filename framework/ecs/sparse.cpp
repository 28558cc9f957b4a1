/*
 * Keeps `dense`, `sparse` and the value column in step for a sparse fragment. Lookups go from
 * entity index through `sparse` to `dense`; removals fill the hole with the last member.
 */
#include "framework/ecs/sparse.h"

#include "framework/base/standard_failures.h"

namespace vesk_ecs {

SparseSet::DenseIndex SparseSet::dense_index(std::uint32_t index, std::uint32_t generation) const {
  if (index >= sparse.size() || !sparse[index]) return {};
  const std::uint64_t position = *sparse[index];
  if (position >= dense.size()) return {false, position};
  // Comparing the whole id rejects an older entity of the same index.
  return {dense[position] == EntityId{index, generation}, position};
}

std::optional<std::uint64_t>& SparseSet::vacant_entry(std::uint32_t index) {
  if (sparse.size() <= index) sparse.resize(std::size_t{index} + 1);
  std::optional<std::uint64_t>& entry = sparse[index];
  if (entry) vesk::fatal("remove sparse fragments before recycling an entity slot");
  return entry;
}

void SparseSet::swap_remove_dense(std::size_t position) {
  vesk::check_index(position, dense.size());
  const std::uint32_t removed = dense[position].index;
  dense[position] = dense.back();
  dense.pop_back();
  vesk::check_index(removed, sparse.size());
  sparse[removed].reset();
  // Removing position 1 of A, B, C moves C there and sets its entry to 1. Removing the last member
  // moves nothing.
  if (position < dense.size()) {
    const std::uint32_t moved = dense[position].index;
    vesk::check_index(moved, sparse.size());
    sparse[moved] = position;
  }
}

void SparseSet::remove(std::size_t position, Tick now) {
  column->swap_remove(position, now);
  swap_remove_dense(position);
}

}  // namespace vesk_ecs
