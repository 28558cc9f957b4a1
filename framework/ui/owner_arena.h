#pragma once
// Component-tree owners: one record per mounted Component, region or host root, kept inline in
// the slots of a generational arena that belongs to one window host and is used only on its UI
// thread. A slot's generation moves on at every disposal, so an old OwnerId is detected instead of
// followed; a slot whose generations run out is retired rather than ever handing out an id twice.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/owner_id.h"
#include "framework/ui/pending_mount.h"

namespace vesk_ui {

inline constexpr std::string_view owner_disposed_message = "Owner disposed";
inline constexpr std::string_view owner_inserted_above_message = "Owner inserted above";

enum class OwnerState : std::uint8_t { Mounting = 0, Mounted = 1, Disposing = 2, Disposed = 3, Failed = 4 };

// "mounting", "mounted", "disposing", "disposed", "failed".
std::string_view owner_state_name(OwnerState state);

// One step name of an owner's trace: most are fixed texts, some carry a Component name or a count.
class TraceStep {
 public:
  template <std::size_t N>
  TraceStep(const char (&literal)[N]) : text_(std::string_view(literal, N - 1)) {}
  explicit TraceStep(std::string owned) : text_(std::move(owned)) {}

  std::string_view text() const {
    return std::visit([](const auto& text) { return std::string_view(text); }, text_);
  }
  bool operator==(const TraceStep& other) const { return text() == other.text(); }

 private:
  std::variant<std::string_view, std::string> text_;
};

struct LifecycleEvent {
  // The element path, or "*" for an event about all of the owner's elements.
  std::string subject;
  std::string event;
  std::string detail;
  std::optional<std::string> note;
  // The owner's next sequence when recorded.
  std::uint64_t sequence = 0;
  std::uint8_t level = 3;
  bool operator==(const LifecycleEvent&) const = default;
};

struct ElementNameEntry {
  std::string name;
  OwnerId owner;
  // Saturating.
  std::uint64_t count = 0;
  bool operator==(const ElementNameEntry&) const = default;
};

struct Owner {
  // A fresh owner: no parent, no setup record, empty lists, the trace ["owner:mounting"], next
  // sequence 1, mounting, not disposed.
  explicit Owner(std::string name);

  std::optional<OwnerId> parent;
  std::optional<PendingMount> setup;
  std::string name;
  std::vector<ElementNameEntry> element_names;
  std::vector<LifecycleEvent> events;
  // In attachment order.
  std::vector<OwnerId> children;
  std::vector<TraceStep> trace;
  std::unordered_map<std::string, std::size_t> name_index;
  // Written right after insertion.
  OwnerId id;
  std::uint64_t next_sequence = 1;
  bool disposed = false;
  OwnerState state = OwnerState::Mounting;

  // Records that an element with this path name mounted here: its entry's count, or a new entry,
  // and an "owner:mount" event. On a disposed owner it stops with "Owner disposed".
  void intern_name(std::string_view element_name);
  // State mounted, trace "owner:mounted".
  void mark_mounted();
};

class OwnerArena {
 public:
  struct Slot {
    std::uint32_t generation = 0;
    std::optional<Owner> owner;
  };

  struct DisposalLogEntry {
    OwnerId id;
    std::vector<std::string> trace;
    std::string final_state;
  };

  static constexpr std::size_t disposal_log_limit = 256;

  // Stores `owner` in the most recently freed slot, or in a new one; returns (slot, generation).
  std::pair<std::uint32_t, std::uint32_t> insert(Owner owner);

  // The live owner with this id and generation, or why there is none.
  // The common case, a live owner, is one bounds check and one generation compare, inline.
  std::expected<Owner*, ArenaError> lookup(std::uint64_t id, std::uint64_t generation) {
    if (id < slots_.size() && slots_[id].owner && slots_[id].generation == generation) return &*slots_[id].owner;
    return std::unexpected(lookup_error(id, generation));
  }
  std::expected<const Owner*, ArenaError> lookup(std::uint64_t id, std::uint64_t generation) const {
    if (id < slots_.size() && slots_[id].owner && slots_[id].generation == generation) return &*slots_[id].owner;
    return std::unexpected(lookup_error(id, generation));
  }
  std::expected<Owner*, ArenaError> lookup(OwnerId id) { return lookup(id.id, id.generation); }
  std::expected<const Owner*, ArenaError> lookup(OwnerId id) const { return lookup(id.id, id.generation); }

  // Moves `child` under `parent`; the first id that does not resolve is the error. Re-parenting to
  // the current parent changes nothing.
  std::expected<void, ArenaError> set_parent(OwnerId child, OwnerId parent);

  // The arena's part of disposing one owner: takes the record out (the slot becomes vacant),
  // lowers the live count, advances the slot's generation (retiring the slot when it wraps to 0,
  // freeing it otherwise) and clears its id-table entry. None when the id does not resolve.
  std::optional<Owner> take_for_disposal(OwnerId id);
  // Appends the disposed record's id, trace and final state to the disposal log, dropping the
  // oldest entry beyond the limit.
  void log_disposal(const Owner& owner);

  // Sets the generation of a free slot, so that a test reaches the end of a slot's generations
  // without four billion disposals. Stops when the slot is not on the free list.
  void set_free_slot_generation_for_test(std::uint32_t slot, std::uint32_t generation);

  const std::vector<Slot>& slots() const { return slots_; }
  const std::vector<std::uint32_t>& generations() const { return generations_; }
  const std::vector<std::uint32_t>& free_list() const { return free_list_; }
  const std::vector<std::uint32_t>& retired_list() const { return retired_list_; }
  std::uint32_t live_count() const { return live_count_; }
  std::uint32_t high_water_mark() const { return high_water_mark_; }
  const std::vector<std::optional<OwnerId>>& id_table() const { return id_table_; }
  const std::deque<DisposalLogEntry>& disposal_log() const { return disposal_log_; }

 private:
  friend OwnerId insert_owner(OwnerArena& arena, std::string name, bool mark_mounted);

  // Why (id, generation) does not resolve to a live owner.
  ArenaError lookup_error(std::uint64_t id, std::uint64_t generation) const;

  std::vector<Slot> slots_;
  // By slot index: the generation the slot's next or current owner carries; 0 = retired.
  std::vector<std::uint32_t> generations_;
  // Reused last in, first out.
  std::vector<std::uint32_t> free_list_;
  std::vector<std::uint32_t> retired_list_;
  // Saturating at both ends.
  std::uint32_t live_count_ = 0;
  std::uint32_t high_water_mark_ = 0;
  // By slot index: the id of the owner inserted there; cleared at disposal.
  std::vector<std::optional<OwnerId>> id_table_;
  std::deque<DisposalLogEntry> disposal_log_;
};

// Inserts a new owner named `name`, writes its id into the record and the id table and, when
// asked, marks it mounted. Stops with "Owner inserted above" when the new id does not resolve.
OwnerId insert_owner(OwnerArena& arena, std::string name, bool mark_mounted);

// The owner and all its descendants, every child's subtree (in child order) before the owner
// itself; ids that do not resolve are skipped with their subtrees. Disposal walks this order.
std::vector<OwnerId> collect_owner_subtree_post_order(const OwnerArena& arena, OwnerId id);
// The owner, then each child's subtree in child order, depth first: the order the host walks
// when it looks an owner's subtree over. Ids that do not resolve are skipped with their subtrees.
std::vector<OwnerId> collect_owner_subtree_pre_order(const OwnerArena& arena, OwnerId id);

}  // namespace vesk_ui
