/*
 * Stores owners in numbered slots and hands a record out only when both the slot index and the
 * generation of an id match. insert_owner fills a slot and then writes the resulting id into the
 * record and the id table, and set_parent ties records into a tree by a parent id on one side and
 * a child list on the other. take_for_disposal empties a slot and moves its generation on, so ids
 * given out earlier stop resolving. The tree holds ids rather than pointers, so the subtree walks
 * look each one up again.
 */
#include "framework/ui/owner_arena.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"

namespace vesk_ui {
namespace {

constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();

// Sticks at the maximum, so a count or a sequence does not wrap back to 0.
std::uint64_t saturating_increment(std::uint64_t value) {
  return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

enum class SubtreeOrder : std::uint8_t { Pre, Post };

// For A with children B and C, and D under B, Pre gives A, B, D, C and Post gives D, B, C, A. The
// recursion ends only because set_parent refuses loops.
void collect_subtree(const OwnerArena& arena, OwnerId id, SubtreeOrder order, std::vector<OwnerId>& out) {
  const auto owner = arena.lookup(id);
  if (!owner) return;
  if (order == SubtreeOrder::Pre) out.push_back(id);
  for (const OwnerId child : (*owner)->children) collect_subtree(arena, child, order, out);
  if (order == SubtreeOrder::Post) out.push_back(id);
}

}  // namespace

std::string to_string(const OwnerId& id) {
  return fmt::format("OwnerId {{ id: {}, generation: {} }}", id.id, id.generation);
}

std::string to_string(const ArenaError& error) {
  return std::visit(vesk::Overloaded{
                        [](const arena_error::InvalidHandle&) { return std::string("InvalidHandle"); },
                        [](const arena_error::Vacant& e) { return fmt::format("Vacant {{ slot: {} }}", e.slot); },
                        [](const arena_error::StaleGeneration& e) {
                          return fmt::format("StaleGeneration {{ slot: {}, requested: {}, current: {} }}", e.slot,
                                             e.requested, e.current);
                        },
                        [](const arena_error::Retired& e) { return fmt::format("Retired {{ slot: {} }}", e.slot); },
                    },
                    error);
}

std::string_view owner_state_name(OwnerState state) {
  switch (state) {
    case OwnerState::Mounting: return "mounting";
    case OwnerState::Mounted: return "mounted";
    case OwnerState::Disposing: return "disposing";
    case OwnerState::Disposed: return "disposed";
    case OwnerState::Failed: return "failed";
  }
  // Reached only by a value outside the enumerators.
  return "mounting";
}

Owner::Owner(std::string owner_name) : name(std::move(owner_name)) { trace.emplace_back("owner:mounting"); }

void Owner::intern_name(std::string_view element_name) {
  if (disposed) vesk::fatal(owner_disposed_message);
  std::string key(element_name);
  // The index stores positions in element_names, so entries there must not be erased or reordered
  // on their own.
  if (const auto found = name_index.find(key); found != name_index.end()) {
    ElementNameEntry& entry = element_names[found->second];
    entry.count = saturating_increment(entry.count);
  } else {
    name_index.emplace(key, element_names.size());
    element_names.push_back({key, id, 1});
  }
  // The event takes the sequence before it is raised: the first carries 1 and leaves 2 for the
  // next. The key can be moved here because both branches above only copied it.
  events.push_back({std::move(key), "owner:mount", "element_mounted", std::nullopt, next_sequence, 3});
  next_sequence = saturating_increment(next_sequence);
}

void Owner::mark_mounted() {
  state = OwnerState::Mounted;
  trace.emplace_back("owner:mounted");
}

std::pair<std::uint32_t, std::uint32_t> OwnerArena::insert(Owner owner) {
  std::uint32_t index = 0, generation = 1;
  if (!free_list_.empty()) {
    index = free_list_.back();
    free_list_.pop_back();
    if (generations_.size() <= index) generations_.resize(std::size_t{index} + 1, 0);
    // take_for_disposal has already stored the next generation: slot 0 is first handed out as (0,
    // 1), and after one disposal as (0, 2).
    generation = generations_[index] == 0 ? 1 : generations_[index];
    generations_[index] = generation;
    Slot& slot = slots_[index];
    slot.generation = generation;
    slot.owner.reset();
    slot.owner.emplace(std::move(owner));
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    // Growing the vector can move every owner, so a pointer from an earlier lookup must not be
    // used after an insert.
    slots_.push_back({1, std::move(owner)});
    generations_.push_back(1);
  }
  if (live_count_ != u32_max) ++live_count_;
  // Slots are not erased, so this counts the slots ever made, retired ones included, rather than
  // the owners alive at once.
  high_water_mark_ = std::max(high_water_mark_, static_cast<std::uint32_t>(slots_.size()));
  return {index, generation};
}

ArenaError OwnerArena::lookup_error(std::uint64_t id, std::uint64_t generation) const {
  // Checked before the narrowing below, which would turn an id of 4294967296 into slot 0.
  if (id > u32_max || generation > u32_max) return arena_error::InvalidHandle{};
  const auto slot = static_cast<std::uint32_t>(id);
  const auto requested = static_cast<std::uint32_t>(generation);
  if (slot < generations_.size()) {
    const std::uint32_t current = generations_[slot];
    if (current == 0) return arena_error::Retired{slot};
    if (current != requested) return arena_error::StaleGeneration{slot, requested, current};
  }
  // Also reached when the generation matches but no owner is there: after slot 0's first disposal,
  // generation 1 is stale while generation 2 is vacant.
  return arena_error::Vacant{slot};
}

// The ids of the child, the new parent and the old parent are resolved before anything is changed,
// so an error leaves the tree as it was.
std::expected<void, ArenaError> OwnerArena::set_parent(OwnerId child_id, OwnerId parent_id) {
  auto child = lookup(child_id);
  if (!child) return std::unexpected(child.error());
  auto parent = lookup(parent_id);
  if (!parent) return std::unexpected(parent.error());
  // A loop in the tree would make every walk of a subtree (disposal among them) recurse forever.
  if (child_id == parent_id) vesk::fatal(fmt::format("owner {} cannot be its own parent", to_string(child_id)));
  // Climbs from the new parent towards the top: with B under A, placing A under B meets A on the
  // way and stops.
  for (std::optional<OwnerId> above = (*parent)->parent; above;) {
    if (*above == child_id) {
      vesk::fatal(fmt::format("owner {} cannot be placed under its own descendant {}", to_string(child_id),
                              to_string(parent_id)));
    }
    auto ancestor = lookup(*above);
    if (!ancestor) break;
    above = (*ancestor)->parent;
  }
  if (const std::optional<OwnerId> old_id = (*child)->parent) {
    // Returning before the erase keeps the child's place among its siblings.
    if (*old_id == parent_id) return {};
    auto old_parent = lookup(*old_id);
    if (!old_parent) return std::unexpected(old_parent.error());
    std::erase((*old_parent)->children, child_id);
  }
  std::vector<OwnerId>& siblings = (*parent)->children;
  // A child listed twice would be visited twice by the subtree walks.
  if (std::find(siblings.begin(), siblings.end(), child_id) == siblings.end()) siblings.push_back(child_id);
  (*child)->parent = parent_id;
  return {};
}

std::optional<Owner> OwnerArena::take_for_disposal(OwnerId id) {
  if (!lookup(id)) return std::nullopt;
  Slot& slot = slots_[id.id];
  // Moving out of an optional leaves it engaged, so the exchange is what really empties the slot.
  std::optional<Owner> record = std::exchange(slot.owner, std::nullopt);
  if (live_count_ != 0) --live_count_;
  const std::uint32_t next = slot.generation + 1;  // wraps to 0 past the last generation
  slot.generation = next;
  generations_[id.id] = next;
  // Generation 4294967295 wraps to 0 here. Such a slot stays off the free list, the only place
  // insert takes used slots from.
  if (next == 0) {
    retired_list_.push_back(id.id);
  } else {
    free_list_.push_back(id.id);
  }
  if (id.id < id_table_.size()) id_table_[id.id].reset();
  return record;
}

void OwnerArena::log_disposal(const Owner& owner) {
  DisposalLogEntry entry{owner.id, {}, std::string(owner_state_name(owner.state))};
  entry.trace.reserve(owner.trace.size());
  for (const TraceStep& step : owner.trace) entry.trace.emplace_back(step.text());
  disposal_log_.push_back(std::move(entry));
  while (disposal_log_.size() > disposal_log_limit) disposal_log_.pop_front();
}

void OwnerArena::set_free_slot_generation_for_test(std::uint32_t slot, std::uint32_t generation) {
  if (std::find(free_list_.begin(), free_list_.end(), slot) == free_list_.end() || generation == 0) {
    vesk::fatal("set_free_slot_generation_for_test: the slot is not free; dispose its owner first");
  }
  // Both copies must agree: lookup compares the slot's own, while insert and lookup_error read the
  // table.
  slots_[slot].generation = generation;
  generations_[slot] = generation;
}

OwnerId insert_owner(OwnerArena& arena, std::string name, bool mark_mounted) {
  const auto [index, generation] = arena.insert(Owner(std::move(name)));
  const OwnerId id{index, generation};
  auto owner = arena.lookup(id);
  if (!owner) vesk::fatal(owner_inserted_above_message);
  (*owner)->id = id;
  // insert does not touch the id table, so it may be shorter than the slot list; take_for_disposal
  // checks its size for the same reason.
  if (arena.id_table_.size() <= index) arena.id_table_.resize(std::size_t{index} + 1);
  arena.id_table_[index] = id;
  if (mark_mounted) (*owner)->mark_mounted();
  return id;
}

// The ids are copied out, so a caller may dispose owners while going through the result.
std::vector<OwnerId> collect_owner_subtree_post_order(const OwnerArena& arena, OwnerId id) {
  std::vector<OwnerId> out;
  collect_subtree(arena, id, SubtreeOrder::Post, out);
  return out;
}

std::vector<OwnerId> collect_owner_subtree_pre_order(const OwnerArena& arena, OwnerId id) {
  std::vector<OwnerId> out;
  collect_subtree(arena, id, SubtreeOrder::Pre, out);
  return out;
}

}  // namespace vesk_ui
