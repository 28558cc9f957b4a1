/*
 * Manages the slot table behind Signal handles, from registration through lookup to disposal.
 * Registering a cell takes a slot and leaves a cleanup with the current owner; that cleanup later
 * empties the slot and raises its generation, so handles still held stop matching. Disposal also
 * files where the Signal came from, which the use-after-dispose report looks up by the same index
 * and generation. Table borrows are kept short and end before a cell is disposed, since that can
 * lead back into the table.
 */
#include "framework/ui/signal.h"

#include <limits>
#include <random>

#include "framework/base/hash.h"
#include "framework/ui/runtime.h"
#include "framework/ui/thread_member.h"

namespace vesk_ui {
namespace {

// Releasing the table ends cells, whose child scopes run cleanups: the runtime members outlive it.
struct SignalSlotsTag {
  static void before_first_use() { touch_runtime_members(); }
};

using SlotsMember = ThreadMember<SignalSlotsTag, Guarded<SignalSlots>>;

thread_local std::optional<SignalFailure> last_failure;

// The disposal under way right now, as a Signal disposed during it records it.
OwnerSnapshot current_disposal_context() {
  auto contexts = ReactiveRuntime::disposal_contexts().borrow();
  if (contexts->empty() || contexts->back().kind == OwnerSnapshot::moved_out) return {};
  return contexts->back();
}

}  // namespace

std::size_t SignalHandleHash::operator()(const std::pair<std::uint32_t, std::uint32_t>& handle) const {
  return static_cast<std::size_t>(signal_id_hash(key0, key1, handle.first, handle.second));
}

SignalSlots::SignalSlots() {
  std::random_device entropy;
  const auto draw = [&entropy] { return (static_cast<std::uint64_t>(entropy()) << 32) | entropy(); };
  key0 = draw();
  key1 = draw();
  // The map stores its own copy of the hasher, so it is rebuilt here, while still empty, to take
  // the drawn keys.
  disposed_record = decltype(disposed_record)(0, SignalHandleHash{key0, key1});
}

std::uint64_t signal_id_hash(std::uint64_t key0, std::uint64_t key1, std::uint32_t index, std::uint32_t generation) {
  vesk::SipHash13 hasher(key0, key1);
  hasher.write_u32(index);
  hasher.write_u32(generation);
  return hasher.finish();
}

Guarded<SignalSlots>& signal_slots() { return SlotsMember::get(); }

std::pair<std::uint32_t, std::uint32_t> allocate_signal(SignalSlots& table, NodeRef cell, TypedCell typed,
                                                        CreationContext creation) {
  if (!table.free_list.empty()) {
    const std::uint32_t index = table.free_list.back();
    table.free_list.pop_back();
    SignalSlot& slot = table.slots[index];
    slot.cell = std::move(cell);
    slot.typed = std::move(typed);
    slot.creation = creation;
    // The generation was already raised at disposal: a slot freed as {3, 0} comes back as {3, 1},
    // and the old handle no longer matches.
    return {index, slot.generation};
  }
  // Index 4294967295 is the last one that fits; with one more slot the cast below would wrap to 0
  // and alias the first slot.
  if (table.slots.size() > std::numeric_limits<std::uint32_t>::max()) vesk::fatal(signal_slots_full_message);
  const auto index = static_cast<std::uint32_t>(table.slots.size());
  table.slots.push_back({std::move(cell), std::move(typed), creation, 0});
  return {index, 0};
}

void dispose_signal(std::uint32_t index, std::uint32_t generation) {
  Guarded<SignalSlots>* member = SlotsMember::try_get();
  if (member == nullptr) return;
  // Takes the cell out of the table so that it outlives the borrow below; ending it can run
  // cleanups that dispose other Signals and need the table themselves.
  NodeRef cell;
  {
    auto table = member->borrow_mut();
    if (index >= table->slots.size()) return;
    SignalSlot& slot = table->slots[index];
    // The empty-cell test matters for a retired slot, whose generation stays the same after
    // disposal: a second call with that handle stops here.
    if (slot.generation != generation || !slot.cell) return;
    cell = std::move(slot.cell);
    slot.typed.reset();
    const CreationContext creation =
        std::exchange(slot.creation, CreationContext{slot.creation.site, {0, std::nullopt, OwnerSnapshot::moved_out}});
    if (creation.owner.kind != OwnerSnapshot::moved_out) {
      // The queue and the map change together. With 4096 handles remembered, the next disposal
      // first drops the oldest from both, which bounds the memory they use.
      if (table->disposed_order.size() >= remembered_disposals) {
        if (const auto oldest = table->disposed_order.pop_front()) table->disposed_record.erase(*oldest);
      }
      table->disposed_record.insert_or_assign({index, generation}, DisposedSignal{creation, current_disposal_context()});
      table->disposed_order.push_back({index, generation});
    }
    // A slot at the last generation is retired: no handle can ever match it again.
    if (slot.generation < std::numeric_limits<std::uint32_t>::max()) {
      ++slot.generation;
      table->free_list.push_back(index);
    }
  }
  // Runs with the table borrow released. A cell disposed inside its own `with` keeps its value,
  // because clear_value does nothing while a borrow is counted.
  if (ReactiveNode::dispose(*cell)) cell->clear_value();
}

void set_signal_generation_for_test(std::uint32_t index, std::uint32_t generation) {
  auto table = signal_slots().borrow_mut();
  if (index < table->slots.size()) table->slots[index].generation = generation;
}

std::string signal_use_after_dispose_message(const SignalFailure& failure) {
  std::string text(signal_use_after_dispose_text);
  text += ": Signal<" + failure.type_name + ">";
  text += failure.site_text ? " created at " + *failure.site_text : std::string(" created at an unknown site");
  if (failure.creation_owner_text) text += " in " + *failure.creation_owner_text;
  if (failure.disposal_owner_text) text += ", disposed by " + *failure.disposal_owner_text;
  return text;
}

void signal_use_after_dispose(std::uint32_t index, std::uint32_t generation, std::string_view type_name) {
  // Stays empty when the handle was forgotten, was never recorded or the table is gone; the report
  // then has the type name and an unknown site. The record is copied so that the borrow ends
  // before the texts are built.
  std::optional<DisposedSignal> found;
  if (Guarded<SignalSlots>* member = SlotsMember::try_get()) {
    auto table = member->borrow();
    if (!table->disposed_record.empty()) {
      const auto it = table->disposed_record.find({index, generation});
      if (it != table->disposed_record.end()) found = it->second;
    }
  }
  SignalFailure failure;
  failure.type_name = std::string(type_name);
  if (found) {
    failure.site_text = source_site_text(found->creation.site);
    if (found->creation.owner.kind != OwnerSnapshot::no_owner) {
      failure.creation_owner_text = owner_snapshot_text(found->creation.owner);
    }
    if (found->disposal.kind != OwnerSnapshot::no_owner) {
      failure.disposal_owner_text = owner_snapshot_text(found->disposal);
    }
  }
  const std::string message = signal_use_after_dispose_message(failure);
  // Saved before the stop, which does not return, and after the message is built, since the move
  // empties `failure`.
  last_failure = std::move(failure);
  vesk::fatal(message);
}

std::optional<SignalFailure> last_signal_failure() { return last_failure; }

void sample_guard() {
  if (in_component_setup() && ReactiveRuntime::computation_depth() == 0) vesk::fatal(sample_guard_message);
}

namespace signal_detail {

std::shared_ptr<void> find_typed_cell(std::uint32_t index, std::uint32_t generation, const vesk::TypeIdentity& type) {
  std::shared_ptr<void> cell;
  {
    auto table = signal_slots().borrow();
    if (index >= table->slots.size()) return nullptr;
    const SignalSlot& slot = table->slots[index];
    if (slot.generation != generation || !slot.typed) return nullptr;
    // Signal<T>::cell casts the result statically, so a handle rebuilt from parts with the wrong T
    // must get nullptr here.
    if (slot.typed->type != type) return nullptr;
    // The caller gets its own reference, which keeps the cell alive if the slot is freed during
    // the read.
    cell = slot.typed->cell;
  }
  return cell;
}

std::pair<std::uint32_t, std::uint32_t> register_cell(NodeRef cell, TypedCell typed, std::source_location site) {
  const OwnerSnapshot owner = current_owner_context();
  const auto handle = allocate_signal(*signal_slots().borrow_mut(), cell, std::move(typed), {site, owner});
  register_node_weak(*cell);
  // Captures the handle, not the cell, so the cleanup does not prolong the cell's life; if the
  // Signal was disposed earlier, the stale handle is ignored.
  on_cleanup([handle] { dispose_signal(handle.first, handle.second); });
  return handle;
}

}  // namespace signal_detail
}  // namespace vesk_ui
