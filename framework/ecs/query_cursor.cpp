/*
 * Binds one query match to storage and walks the matched entities. Each binding starts from reset,
 * which clears the slots, row offsets and flags. The table step then fills the slots by term
 * position, and for a single-entity match the entity list is narrowed to one row before sparse
 * sets are looked up, because those lookups read the first entity left in the list.
 * QueryEntityIter::next repeats this for each match in order-list order and hands out one entity
 * per call.
 */
#include "framework/ecs/query_cursor.h"

#include <algorithm>

#include "framework/base/fatal.h"
#include "framework/base/standard_failures.h"
#include "framework/ecs/unreachable.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {

// fetch_add returns the value before the increment, so this run gets the old tick and the world
// moves one past it. With the world at 7 and last_run at 3, the result is {3, 7}, the world holds
// 8 and the state remembers 7 for its next run.
RunTicks take_run_ticks(QueryState& state, World& world) {
  const Tick this_run = world.change_tick_cell().fetch_add(1);
  const RunTicks ticks{state.last_run, this_run};
  state.last_run = this_run;
  return ticks;
}

TermSlot& QueryCursor::slot(std::size_t term) {
  // With six inline slots, term 7 lands in heap_slots_[1]. Only the heap part is checked against
  // the bound term count; an inline slot past that count is simply Unbound.
  if (term < kInlineSlots) return inline_slots_[term];
  vesk::check_index(term - kInlineSlots, heap_slots_.size());
  return heap_slots_[term - kInlineSlots];
}

const TermSlot& QueryCursor::slot(std::size_t term) const { return const_cast<QueryCursor&>(*this).slot(term); }

std::uint64_t QueryCursor::row_base(std::size_t term) const {
  vesk::check_index(term, kMaxQueryTerms);
  return row_base_[term];
}

void QueryCursor::reset(std::span<const EntityId> entities, std::size_t term_count, RunTicks ticks) {
  // The zero case is split off because term_count - 1 would wrap around. Otherwise the last term
  // index is checked, so exactly kMaxQueryTerms terms still pass.
  vesk::check_index(term_count == 0 ? 0 : term_count - 1, kMaxQueryTerms);
  // Element by element: g++ 12 at -O3 misreads the bounds of std::array::fill over this variant.
  for (TermSlot& inline_slot : inline_slots_) inline_slot = TermSlot{};
  // assign overwrites old entries as well as resizing, so no heap slot keeps a column from the
  // previous match. Eight terms give two heap slots.
  heap_slots_.assign(term_count > kInlineSlots ? term_count - kInlineSlots : 0, term_slot::Unbound{});
  entities_ = entities;
  row_base_.fill(0);
  ticks_ = ticks;
  position_ = 0;
  // Every binding clears this flag, so a caller has to set it after binding, not before.
  pre_raised_ = false;
}

void QueryCursor::bind_table(const Archetype& archetype, const FetchArea& fetch, std::span<const QueryTerm> terms,
                             RunTicks ticks) {
  reset(archetype.entities, terms.size(), ticks);
  for (std::size_t t = 0; t < terms.size(); ++t) {
    const std::uint16_t column = fetch.columns[t];
    // Sparse terms stay Unbound here and are filled by bind_sparse. A Write term does get a slot,
    // but a Read one, since this binding never hands out a writable column.
    if (column >= kSparseColumn || terms[t].access == TermAccess::Filter) continue;
    vesk::check_index(column, archetype.columns.size());
    slot(t) = term_slot::Read{archetype.columns[column].get()};
  }
}

void QueryCursor::bind_table_mut(Archetype& archetype, const FetchArea& fetch, std::span<const QueryTerm> terms,
                                 RunTicks ticks, bool deferred_marking) {
  reset(archetype.entities, terms.size(), ticks);
  // Columns are the outer loop so that each written column is marked or flushed once, however many
  // terms name it.
  for (std::size_t j = 0; j < archetype.columns.size(); ++j) {
    ErasedColumn& column = *archetype.columns[j];
    std::optional<std::size_t> writer;
    for (std::size_t t = 0; t < terms.size(); ++t) {
      if (fetch.columns[t] == j && terms[t].access == TermAccess::Write) writer = t;
    }
    if (writer) {
      if (deferred_marking) {
        column.mark_pending();
      } else {
        column.flush_pending(ticks.this_run);
      }
      // The continue below skips the read pass, so other terms naming this column stay Unbound and
      // no Read slot aliases the writable pointer.
      slot(*writer) = term_slot::Write{&column};
      continue;
    }
    for (std::size_t t = 0; t < terms.size(); ++t) {
      if (fetch.columns[t] == j && terms[t].access == TermAccess::Read) slot(t) = term_slot::Read{&column};
    }
  }
}

// The columns stay whole and only the offset changes: for row 5 the entity list shrinks to one
// entry and each table term gets row_base 5.
void QueryCursor::narrow_to_row(std::uint32_t row, const FetchArea& fetch, std::span<const QueryTerm> terms) {
  vesk::check_index(row, entities_.size());
  entities_ = entities_.subspan(row, 1);
  for (std::size_t t = 0; t < terms.size(); ++t) {
    // A table row means nothing inside a sparse set; those terms get their dense position from the
    // sparse bindings instead.
    if (fetch.columns[t] != kSparseColumn) row_base_[t] = row;
  }
}

void QueryCursor::bind_sparse(const World& world, const FetchArea& fetch, std::span<const QueryTerm> terms) {
  for (std::size_t t = 0; t < terms.size(); ++t) {
    if (fetch.columns[t] != kSparseColumn) continue;
    const QueryTerm& term = terms[t];
    if (term.kind != kFragmentTerm || is_pair(term.id)) unreachable("sparse slots name a fragment");
    const auto found = world.sparse_sets().find(static_cast<FragmentId>(term.id));
    if (found == world.sparse_sets().end()) vesk::fatal("no entry found for key");
    vesk::check_index(0, entities_.size());
    const EntityId entity = entities_[0];
    const SparseSet::DenseIndex index = found->second.dense_index(entity.index, entity.generation);
    if (!index.member) unreachable("bound sparse membership");
    // Filter terms get their position too, although the next line gives them no slot.
    row_base_[t] = index.position;
    if (term.access != TermAccess::Filter) slot(t) = term_slot::Read{found->second.column.get()};
  }
}

const ErasedColumn* CheckoutSlots::find(std::uint64_t slot) const {
  if (slot < kInlineEntries) return inline_entries[slot];
  // The slot is at least kInlineEntries here, so the subtraction cannot wrap; slot 9 reads
  // heap[1].
  return slot - kInlineEntries < heap.size() ? heap[slot - kInlineEntries] : nullptr;
}

SparseReadTable QueryCursor::bind_sparse_mut(World& world, const QueryMatch& match, std::span<const QueryTerm> terms,
                                             const AccessSet& writes) {
  narrow_to_row(match.row, match.fetch, terms);
  vesk::check_index(0, entities_.size());
  const EntityId entity = entities_[0];
  SparseReadTable readable;
  // Walks every sparse set of the world, not just those the query names, because the returned
  // table also covers fragments without a term.
  for (auto& [fragment, set] : world.sparse_sets_mut()) {
    const SparseSet::DenseIndex index = set.dense_index(entity.index, entity.generation);
    auto names_fragment = [&, id = fragment](std::size_t t) {
      return match.fetch.columns[t] == kSparseColumn && terms[t].id == id;
    };
    if (!index.member) {
      if (!writes.contains(access_key::Fragment{fragment})) {
        readable.emplace(fragment, set.column.get());
      }
      continue;
    }
    std::optional<std::size_t> writer;
    for (std::size_t t = 0; t < terms.size(); ++t) {
      if (!names_fragment(t)) continue;
      row_base_[t] = index.position;
      if (terms[t].access == TermAccess::Write) writer = t;
    }
    if (writer) {
      // Uses the ticks stored by the earlier table binding, which is why bind_table_mut has to run
      // first.
      set.column->flush_pending(ticks_.this_run);
      slot(*writer) = term_slot::Write{set.column.get()};
      continue;
    }
    readable.emplace(fragment, set.column.get());
    for (std::size_t t = 0; t < terms.size(); ++t) {
      if (names_fragment(t) && terms[t].access == TermAccess::Read) slot(t) = term_slot::Read{set.column.get()};
    }
  }
  return readable;
}

void QueryCursor::bind_archetype_read(const World& world, const QueryMatch& match, std::span<const QueryTerm> terms,
                                      RunTicks ticks, const CheckoutSlots& slots) {
  const auto& archetypes = world.archetypes().archetypes();
  vesk::check_index(match.archetype, archetypes.size());
  const Archetype& archetype = archetypes[match.archetype];
  reset(archetype.entities, terms.size(), ticks);
  const CheckoutState& checkout = world.checkout();
  for (std::size_t t = 0; t < terms.size(); ++t) {
    const std::uint16_t column = match.fetch.columns[t];
    if (column == kAbsentColumn || terms[t].access != TermAccess::Read) continue;
    const ErasedColumn* storage = nullptr;
    if (column == kSparseColumn) {
      const FragmentId fragment = static_cast<FragmentId>(terms[t].id);
      if (const auto lent = checkout.sparse_checkout.find(fragment); lent != checkout.sparse_checkout.end()) {
        storage = slots.find(lent->second);
      } else if (const auto own = world.sparse_sets().find(fragment); own != world.sparse_sets().end()) {
        storage = own->second.column.get();
      } else {
        vesk::fatal("no entry found for key");
      }
    } else {
      std::uint32_t lent_slot = kColumnInPlace;
      // An archetype or column beyond the checkout tables counts as not lent and is read in place.
      if (match.archetype < checkout.column_checkout.size() && column < checkout.column_checkout[match.archetype].size()) {
        lent_slot = checkout.column_checkout[match.archetype][column];
      }
      if (lent_slot != kColumnInPlace) {
        storage = slots.find(lent_slot);
      } else {
        vesk::check_index(column, archetype.columns.size());
        storage = archetype.columns[column].get();
      }
    }
    // A lent slot that is already empty leaves the term Unbound instead of stopping the run.
    if (storage != nullptr) slot(t) = term_slot::Read{storage};
  }
  // Must come before the loop below, which looks up entities_[0] and needs it to be the matched
  // entity.
  if (match.kind == MatchKind::Entity) narrow_to_row(match.row, match.fetch, terms);
  for (std::size_t t = 0; t < terms.size(); ++t) {
    if (match.fetch.columns[t] != kSparseColumn) continue;
    // Positions come from the world's own set even when its column was lent out, and are set for
    // terms of any access.
    const auto own = world.sparse_sets().find(static_cast<FragmentId>(terms[t].id));
    if (own == world.sparse_sets().end()) vesk::fatal("no entry found for key");
    vesk::check_index(0, entities_.size());
    const SparseSet::DenseIndex index = own->second.dense_index(entities_[0].index, entities_[0].generation);
    if (!index.member) unreachable("bound sparse membership");
    row_base_[t] = index.position;
  }
}

// Gives nothing for an Unbound slot and also for a Write slot, which only take_write_column can
// hand out.
std::optional<const ErasedColumn*> QueryCursor::term_column(std::size_t term) const {
  if (const auto* read = std::get_if<term_slot::Read>(&slot(term))) return read->column;
  return std::nullopt;
}

std::optional<ErasedColumn*> QueryCursor::take_write_column(std::size_t term) {
  TermSlot& taken = slot(term);
  const auto* write = std::get_if<term_slot::Write>(&taken);
  if (write == nullptr) return std::nullopt;
  // The pointer is copied out first because the assignment below destroys the variant alternative
  // that `write` points into.
  ErasedColumn* column = write->column;
  taken = term_slot::Unbound{};
  return column;
}

std::optional<EntityId> QueryEntityIter::next() {
  if (bound_ && remaining_ == 0) bound_ = false;
  while (!bound_) {
    // next_order_ stays at the end once reached, so further calls keep returning nothing.
    if (next_order_ >= state_.order.size()) return std::nullopt;
    const std::uint32_t index = state_.order[next_order_++].second;
    vesk::check_index(index, state_.matches.size());
    const QueryMatch& match = state_.matches[index];
    const auto& archetypes = world_.archetypes().archetypes();
    vesk::check_index(match.archetype, archetypes.size());
    const Archetype& archetype = archetypes[match.archetype];
    // Skipping empty archetypes guarantees at least one row after binding, so the decrement of
    // remaining_ below cannot wrap.
    if (archetype.entities.empty()) continue;
    const std::span<const QueryTerm> terms = state_.layout.terms;
    if (slots_ != nullptr) {
      cursor_.bind_archetype_read(world_, match, terms, ticks_, *slots_);
    } else {
      cursor_.bind_table(archetype, match.fetch, terms, ticks_);
      if (match.kind == MatchKind::Entity) {
        cursor_.narrow_to_row(match.row, match.fetch, terms);
        cursor_.bind_sparse(world_, match.fetch, terms);
      }
    }
    match_index_ = index;
    // Points straight into the archetype's entity storage, so that storage must not move or shrink
    // while the match is being visited.
    current_ = cursor_.entities().data();
    slice_len_ = cursor_.entities().size();
    remaining_ = slice_len_;
    bound_ = true;
  }
  --remaining_;
  // remaining_ decides when to move on and slice_len_ guards the pointer. Both start equal and
  // drop together, so a zero here means the counts disagree, and it is caught before current_ is
  // read.
  if (slice_len_ == 0) unreachable("query advanced past the archetype's rows");
  const EntityId entity = *current_++;
  --slice_len_;
  return entity;
}

}  // namespace vesk_ecs
