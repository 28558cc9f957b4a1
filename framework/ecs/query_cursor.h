#pragma once
// The binding of one match for a run: the column or sparse-set storage behind each term, the
// entities to visit, the row offsets of single-row and sparse terms, and the run's two ticks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/ecs/archetype.h"
#include "framework/ecs/column.h"
#include "framework/ecs/query_state.h"
#include "framework/ecs/tick.h"

namespace vesk_ecs {

class World;

// The two ticks of one run: changes newer than `last_run` are new to it.
struct RunTicks {
  Tick last_run = 0;
  Tick this_run = 0;
  friend bool operator==(const RunTicks&, const RunTicks&) = default;
};

// Advances the world's change tick with one atomic fetch-and-add (queries of one batch run at the
// same time) and moves the state's last-run tick on.
RunTicks take_run_ticks(QueryState& state, World& world);

namespace term_slot {
struct Unbound {};
struct Read {
  const ErasedColumn* column;
};
struct Write {
  ErasedColumn* column;
};
}  // namespace term_slot
using TermSlot = std::variant<term_slot::Unbound, term_slot::Read, term_slot::Write>;

// The storage a batch took out of the world, by slot index: eight entries inline, the rest in the
// heap part. An empty entry is a slot whose storage went back already.
struct CheckoutSlots {
  static constexpr std::size_t kInlineEntries = 8;
  std::array<const ErasedColumn*, kInlineEntries> inline_entries{};
  std::vector<const ErasedColumn*> heap;

  // The entry at `slot`, or nothing when it is empty or beyond the heap part.
  const ErasedColumn* find(std::uint64_t slot) const;
};

// The sparse storage a writable binding left readable: fragment id to its set's column.
using SparseReadTable = std::map<FragmentId, const ErasedColumn*>;

class QueryCursor {
 public:
  static constexpr std::size_t kInlineSlots = 6;

  void bind_table(const Archetype& archetype, const FetchArea& fetch, std::span<const QueryTerm> terms, RunTicks ticks);
  // Written columns are marked pending with `deferred_marking`, else their pending chunk ticks are
  // applied first, so that a chunk's state describes only this run's writes.
  void bind_table_mut(Archetype& archetype, const FetchArea& fetch, std::span<const QueryTerm> terms, RunTicks ticks,
                      bool deferred_marking);
  // A single-entity match: only the entity at `row`, and table terms read that row.
  void narrow_to_row(std::uint32_t row, const FetchArea& fetch, std::span<const QueryTerm> terms);
  void bind_sparse(const World& world, const FetchArea& fetch, std::span<const QueryTerm> terms);

  // The writable sparse binding of an entity match, after bind_table_mut: written sets get their
  // pending ticks applied and a Write slot; every other visited set is returned readable, except
  // the written sets the entity is not in.
  SparseReadTable bind_sparse_mut(World& world, const QueryMatch& match, std::span<const QueryTerm> terms,
                                  const AccessSet& writes);
  // The read binding inside a batch: columns and sets lent out are read from `slots` through the
  // world's checkout tables, the rest from the world.
  void bind_archetype_read(const World& world, const QueryMatch& match, std::span<const QueryTerm> terms,
                           RunTicks ticks, const CheckoutSlots& slots);

  std::optional<const ErasedColumn*> term_column(std::size_t term) const;
  // The written column, once: the slot is cleared, so the caller holds the only writable path.
  std::optional<ErasedColumn*> take_write_column(std::size_t term);

  std::span<const EntityId> entities() const { return entities_; }
  std::uint64_t row_base(std::size_t term) const;
  RunTicks ticks() const { return ticks_; }
  std::uint64_t position() const { return position_; }
  // Set by the table bindings' callers when every chunk maximum was raised to this run already.
  bool pre_raised() const { return pre_raised_; }
  void set_pre_raised(bool value) { pre_raised_ = value; }

 private:
  TermSlot& slot(std::size_t term);
  const TermSlot& slot(std::size_t term) const;
  void reset(std::span<const EntityId> entities, std::size_t term_count, RunTicks ticks);

  std::array<TermSlot, kInlineSlots> inline_slots_{};
  std::vector<TermSlot> heap_slots_;
  std::span<const EntityId> entities_;
  std::array<std::uint64_t, kMaxQueryTerms> row_base_{};
  RunTicks ticks_;
  std::uint64_t position_ = 0;
  bool pre_raised_ = false;
};

// Visits a planned state's entities: matches in order-list order, rows in row order.
class QueryEntityIter {
 public:
  // With `slots`, inside a batch: columns and sets lent out are read from there.
  QueryEntityIter(const QueryState& state, const World& world, RunTicks ticks, const CheckoutSlots* slots = nullptr)
      : state_(state), world_(world), ticks_(ticks), slots_(slots) {}

  std::optional<EntityId> next();
  const QueryCursor& cursor() const { return cursor_; }
  // The index of the match bound now.
  std::uint32_t match_index() const { return match_index_; }
  // A seam: counts that disagree, as only broken storage could make them.
  void set_remaining_for_testing(std::size_t remaining) { remaining_ = remaining; }

 private:
  const QueryState& state_;
  const World& world_;
  RunTicks ticks_;
  const CheckoutSlots* slots_;
  std::size_t next_order_ = 0;
  std::uint32_t match_index_ = 0;
  const EntityId* current_ = nullptr;
  std::size_t slice_len_ = 0;
  std::size_t remaining_ = 0;
  bool bound_ = false;
  QueryCursor cursor_;
};

}  // namespace vesk_ecs
