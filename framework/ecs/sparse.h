#pragma once
// A fragment kept outside the archetype tables: adding or removing it never moves the entity
// between archetypes, at the price of one lookup when it is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/ecs/column.h"
#include "framework/ecs/entity.h"

namespace vesk_ecs {

struct SparseSet {
  struct DenseIndex {
    bool member = false;
    // The position read from `sparse`, or 0 when there was none.
    std::uint64_t position = 0;
    friend bool operator==(const DenseIndex&, const DenseIndex&) = default;
  };

  // The members; row k of `column` belongs to dense[k].
  std::vector<EntityId> dense;
  // Per entity index, the position of its member in `dense`; may be shorter than the entity table.
  std::vector<std::optional<std::uint64_t>> sparse;
  std::unique_ptr<ErasedColumn> column;

  DenseIndex dense_index(std::uint32_t index, std::uint32_t generation) const;

  // Adds the entity's value, or replaces it (marked changed at `now`) when the entity is a member.
  template <class T>
  void insert(EntityId entity, T value, Tick now);

  // Removes the member at `position` from `dense` and `sparse`; the caller removes the column row.
  void swap_remove_dense(std::size_t position);
  // Removes the member at `position` with its value.
  void remove(std::size_t position, Tick now);
  void check_ticks(Tick now) { column->check_ticks(now); }

 private:
  // Grows `sparse` to hold the index and returns its entry, which must be free: a position there
  // belongs to an older entity of the same index.
  std::optional<std::uint64_t>& vacant_entry(std::uint32_t index);
};

template <class T>
void SparseSet::insert(EntityId entity, T value, Tick now) {
  const DenseIndex found = dense_index(entity.index, entity.generation);
  if (found.member) {
    auto& typed = column_cast<T>(*column);
    if constexpr (std::is_empty_v<T>) {
      typed.set_row(found.position, now);
    } else {
      typed.set_row(found.position, std::move(value), now);
    }
    return;
  }
  std::optional<std::uint64_t>& entry = vacant_entry(entity.index);
  auto& typed = column_cast<T>(*column);
  if constexpr (std::is_empty_v<T>) {
    typed.push_row(now, now, now);
  } else {
    typed.push_row(std::move(value), now, now, now);
  }
  entry = dense.size();
  dense.push_back(entity);
}

}  // namespace vesk_ecs
