#pragma once
// vesk_ui::Signal: an 8-byte handle (slot index, generation) into the thread's SignalSlots, whose
// slot holds the value cell, a reactive node. Handles are never counted: a handle kept beyond the
// scope that owned its Signal is caught through the generation and reported with where the Signal
// was made and which scope's disposal removed it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/base/type_identity.h"
#include "framework/ui/fifo.h"
#include "framework/ui/guarded.h"
#include "framework/ui/owner.h"
#include "framework/ui/reactive.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui {

inline constexpr std::string_view signal_written_during_with_message =
    "vesk_ui::Signal: written while a `with` borrow of the same Signal is still active; finish the borrow before "
    "writing";
inline constexpr std::string_view signal_update_during_with_message =
    "vesk_ui::Signal::update: called while a `with` borrow of the same Signal is still active; finish the borrow "
    "before writing";
// A read (or an equality check) from inside an `update` mutator of the same Signal.
inline constexpr std::string_view signal_read_during_update_message =
    "vesk_ui::Signal: read while an `update` of the same Signal is changing it; read it after the mutator returns";
inline constexpr std::string_view signal_slots_full_message =
    "vesk_ui::Signal: more than u32::MAX live Signals on one thread";
inline constexpr std::string_view signal_use_after_dispose_text =
    "vesk_ui::Signal: used after the Component or scope that created it was disposed; do not retain Signals beyond "
    "their owner";
inline constexpr std::string_view sample_guard_message =
    "vesk_ui::sample: forbidden in ordinary Component setup: the value would go stale; pass the Signal to a binding "
    "or read it inside computed/effect";

// How many disposed handles the table remembers for the diagnostic, oldest forgotten first.
inline constexpr std::size_t remembered_disposals = 4096;

struct CreationContext {
  std::source_location site;
  OwnerSnapshot owner;
};

struct DisposedSignal {
  CreationContext creation;
  OwnerSnapshot disposal;
};

// The cell again, with the identity of its value type, for typed lookups.
struct TypedCell {
  std::shared_ptr<void> cell;
  vesk::TypeIdentity type;
};

struct SignalSlot {
  NodeRef cell;
  std::optional<TypedCell> typed;
  CreationContext creation;
  std::uint32_t generation = 0;
};

struct SignalHandleHash {
  std::uint64_t key0 = 0, key1 = 0;
  std::size_t operator()(const std::pair<std::uint32_t, std::uint32_t>& handle) const;
};

struct SignalSlots {
  SignalSlots();  // draws the two keys
  std::vector<SignalSlot> slots;
  std::vector<std::uint32_t> free_list;
  Fifo<std::pair<std::uint32_t, std::uint32_t>> disposed_order;
  std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, DisposedSignal, SignalHandleHash> disposed_record;
  std::uint64_t key0, key1;
};

// SipHash-1-3 of the index and then the generation, 4 bytes each, under the table's keys.
std::uint64_t signal_id_hash(std::uint64_t key0, std::uint64_t key1, std::uint32_t index, std::uint32_t generation);

// The thread's table (stops after the thread has torn it down).
Guarded<SignalSlots>& signal_slots();
// Takes a slot for a new cell, with the table borrowed by the caller: the most recently freed
// slot first, else a new one.
std::pair<std::uint32_t, std::uint32_t> allocate_signal(SignalSlots& table, NodeRef cell, TypedCell typed,
                                                        CreationContext creation);
// Frees the slot of a handle and ends its cell; stale and freed handles, and a thread whose table
// is gone, are ignored.
void dispose_signal(std::uint32_t index, std::uint32_t generation);
// For tests: moves a live slot's generation (to reach the last generation without 2^32 disposals).
void set_signal_generation_for_test(std::uint32_t index, std::uint32_t generation);

struct SignalFailure {
  std::optional<std::string> site_text;
  std::optional<std::string> creation_owner_text;
  std::optional<std::string> disposal_owner_text;
  std::string type_name;
};

std::string signal_use_after_dispose_message(const SignalFailure& failure);
// Records the thread's last SignalFailure and stops with its message.
[[noreturn, gnu::cold]] void signal_use_after_dispose(std::uint32_t index, std::uint32_t generation, std::string_view type_name);
// The failure recorded last on this thread (read by a panic hook on the way out).
std::optional<SignalFailure> last_signal_failure();
// Stops with sample_guard_message inside a Component setup outside any computation.
void sample_guard();

namespace signal_detail {
// The typed cell of a live slot holding a cell of value type `type`; nullptr otherwise.
std::shared_ptr<void> find_typed_cell(std::uint32_t index, std::uint32_t generation, const vesk::TypeIdentity& type);
// Allocates the slot and registers the disposal on the current owner.
std::pair<std::uint32_t, std::uint32_t> register_cell(NodeRef cell, TypedCell typed, std::source_location site);

// Counts one shared borrow of a cell's value for its lifetime.
class SharedBorrow {
 public:
  explicit SharedBorrow(std::ptrdiff_t& borrows) : borrows_(borrows) {
    if (borrows_ < 0) vesk::fatal(signal_read_during_update_message);
    ++borrows_;
  }
  ~SharedBorrow() { --borrows_; }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;

 private:
  std::ptrdiff_t& borrows_;
};
}  // namespace signal_detail

template <class T>
class SignalCell final : public ReactiveNode {
 public:
  using Compute = std::function<T()>;
  using Equality = std::function<bool(const T&, const T&)>;

  SignalCell(std::optional<T> initial, Compute compute_closure, Equality equality, NodeKind kind)
      : value(std::move(initial)),
        compute(std::move(compute_closure)),
        equal(std::move(equality)),
        header_(init_header(kind)) {}
  // The node leaves the graph before its value and closures go.
  ~SignalCell() override {
    try {
      dispose(*this);
    } catch (...) {
      drop_failed();
    }
  }

  NodeHeader& node() override { return header_; }
  // Recomputes a computed cell: changed when the new value is not equal to the current one.
  bool run() override {
    if (!compute) return false;
    T next = compute();
    if (equals_current(next)) return false;
    store(std::move(next));
    return true;
  }
  void clear_value() override {
    if (borrows == 0) value.reset();
  }
  std::shared_ptr<EffectQueue> scheduler() override { return nullptr; }
  void schedule() override { queue_pending_effect(shared_from_this()); }

  // The equality test under a shared borrow: true when it reports `candidate` equal to the value.
  bool equals_current(const T& candidate) {
    signal_detail::SharedBorrow borrow(borrows);
    return equal && value && equal(*value, candidate);
  }
  // Replaces the value; a `with` reader of this Signal still running stops the program.
  void store(T next) {
    if (borrows != 0) vesk::fatal(signal_written_during_with_message);
    value = std::move(next);
    ++write_count;
  }

  // 0 free, above 0 the live shared borrows, -1 an `update` in progress.
  std::ptrdiff_t borrows = 0;
  std::optional<T> value;
  Compute compute;
  Equality equal;
  std::uint64_t write_count = 0;

 private:
  NodeHeader header_;
};

// The value type's own equality, when it has one.
template <class T>
typename SignalCell<T>::Equality default_equality() {
  if constexpr (std::equality_comparable<T>) {
    return [](const T& a, const T& b) { return a == b; };
  } else {
    return {};
  }
}

template <class T>
class Signal {
 public:
  using Equality = typename SignalCell<T>::Equality;

  // A source Signal holding `value`, owned by the current owner (with none, it lives until its
  // thread ends).
  explicit Signal(T value, std::source_location site = std::source_location::current())
      : Signal(register_cell(std::make_shared<SignalCell<T>>(std::move(value), nullptr, default_equality<T>(),
                                                             NodeKind::Source),
                             site)) {}

  static Signal from_parts(std::uint32_t index, std::uint32_t generation) { return Signal(std::pair(index, generation)); }
  // Registers a cell made by `computed`.
  static Signal registered(std::shared_ptr<SignalCell<T>> cell, std::source_location site) {
    return Signal(register_cell(std::move(cell), site));
  }

  std::uint32_t index() const { return index_; }
  std::uint32_t generation() const { return generation_; }
  bool operator==(const Signal&) const = default;

  // The live cell of this handle, or the use-after-dispose diagnostic.
  std::shared_ptr<SignalCell<T>> cell() const {
    auto typed = std::static_pointer_cast<SignalCell<T>>(
        signal_detail::find_typed_cell(index_, generation_, vesk::type_identity<T>()));
    if (!typed || typed->node().disposed) [[unlikely]]
      signal_use_after_dispose(index_, generation_, vesk::TypeName<T>::name);
    return typed;
  }

  // Brings a computed cell up to date before it is read.
  static void refresh(SignalCell<T>& cell) { refresh_before_read(cell); }
  // Records the read for the running computation.
  static void track_read(SignalCell<T>& cell) { vesk_ui::track_read(cell); }

  // Tracked read: `reader` gets the value while it stays borrowed.
  template <class Reader>
  decltype(auto) with(Reader&& reader) const {
    setup_read_guard("Signal::with");
    const std::shared_ptr<SignalCell<T>> target = cell();
    refresh(*target);
    track_read(*target);
    return read_value(*target, std::forward<Reader>(reader));
  }
  T get() const {
    return with([](const T& value) { return value; });
  }
  // Read without a dependency and without the setup guard (event handlers, one-off reads).
  T get_untracked() const {
    const std::shared_ptr<SignalCell<T>> target = cell();
    refresh(*target);
    return read_value(*target, [](const T& value) { return value; });
  }

  // Stores `value` unless the equality test reports it equal to the current one.
  void set(T value) const {
    const std::shared_ptr<SignalCell<T>> target = cell();
    if (target->equals_current(value)) return;
    target->store(std::move(value));
    notify_write(*target);
  }
  // Changes the value in place; always notifies.
  template <class Mutator>
  void update(Mutator&& mutator) const {
    const std::shared_ptr<SignalCell<T>> target = cell();
    if (target->borrows != 0) vesk::fatal(signal_update_during_with_message);
    if (!target->value) signal_use_after_dispose(index_, generation_, vesk::TypeName<T>::name);
    {
      target->borrows = -1;
      struct Release {
        std::ptrdiff_t& borrows;
        ~Release() { borrows = 0; }
      } release{target->borrows};
      std::forward<Mutator>(mutator)(*target->value);
    }
    ++target->write_count;
    notify_write(*target);
  }

 private:
  explicit Signal(std::pair<std::uint32_t, std::uint32_t> handle) : index_(handle.first), generation_(handle.second) {}

  static std::pair<std::uint32_t, std::uint32_t> register_cell(std::shared_ptr<SignalCell<T>> cell,
                                                               std::source_location site) {
    TypedCell typed{cell, vesk::type_identity<T>()};
    return signal_detail::register_cell(std::move(cell), std::move(typed), site);
  }

  template <class Reader>
  decltype(auto) read_value(SignalCell<T>& target, Reader&& reader) const {
    signal_detail::SharedBorrow borrow(target.borrows);
    if (!target.value) signal_use_after_dispose(index_, generation_, vesk::TypeName<T>::name);
    return std::forward<Reader>(reader)(std::as_const(*target.value));
  }

  std::uint32_t index_;
  std::uint32_t generation_;
};

// A read without a dependency, guarded in Component setup like a tracked read.
template <class T>
T sample(const Signal<T>& signal) {
  sample_guard();
  return signal.get_untracked();
}

// A computed Signal: `compute` runs when the Signal is first read and again after a source it read
// changed; a result that `equal` reports equal to the previous one propagates nothing.
template <class Compute, class T = std::invoke_result_t<Compute&>>
Signal<T> computed(Compute compute, typename Signal<T>::Equality equal = default_equality<T>(),
                   std::source_location site = std::source_location::current()) {
  auto cell = std::make_shared<SignalCell<T>>(std::nullopt, std::move(compute), std::move(equal), NodeKind::Computed);
  return Signal<T>::registered(std::move(cell), site);
}

}  // namespace vesk_ui
