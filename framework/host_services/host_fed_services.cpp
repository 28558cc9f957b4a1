/*
 * Holds the state behind the resource that must survive waiting: clipboard writers, items pending
 * on the host, and the resource's type id. Writers wait on shared slots that take one result each,
 * and the list settles its leftovers when it goes away. The registry and each slot guard
 * themselves with their own mutex; the list of writers has none.
 */
#include "framework/host_services/host_fed_services.h"

#include <utility>

#include "framework/identity/derive.h"

namespace vesk_host_services {

bool ClipboardWriteSlot::settle(ClipboardWriteResult result) {
  vesk::Waker waker;
  {
    std::lock_guard lock(mutex_);
    // `result_` is an optional around an optional: a success is an empty inner value, yet it fills
    // the outer one, so a later failure cannot replace it.
    if (result_) return false;
    result_ = std::move(result);
    waker = waker_;
  }
  // Woken outside the lock: the waiting task may look at the slot at once.
  waker.wake();
  return true;
}

std::optional<ClipboardWriteResult> ClipboardWriteSlot::result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

bool ClipboardWriteSlot::settled() const {
  std::lock_guard lock(mutex_);
  return result_.has_value();
}

WaitingWriters::WaitingWriters(WaitingWriters&& other) noexcept : slots_(std::move(other.slots_)) {
  // Leaves the source nothing to settle in its destructor, since the slots now belong here.
  other.slots_.clear();
}

WaitingWriters& WaitingWriters::operator=(WaitingWriters&& other) noexcept {
  if (this != &other) {
    // The slots held so far are about to be overwritten, so their writers must be released first.
    settle_all();
    slots_ = std::move(other.slots_);
    other.slots_.clear();
  }
  return *this;
}

WaitingWriters::~WaitingWriters() { settle_all(); }

SharedWriteSlot WaitingWriters::pop_oldest() {
  if (slots_.empty()) return nullptr;
  SharedWriteSlot oldest = std::move(slots_.front());
  slots_.pop_front();
  return oldest;
}

void WaitingWriters::settle_all() {
  for (auto& slot : slots_) {
    if (slot) slot->settle(std::nullopt);
  }
  slots_.clear();
}

// Item ids start at 1 and are separate from request ids. Reusing a request id points it at the
// newer item.
std::uint64_t PendingRegistry::add_item(std::uint64_t request_id, std::string payload) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_item_++;
  items_[id] = PendingItem{false, std::move(payload)};
  item_of_request_[request_id] = id;
  return id;
}

void PendingRegistry::push_event(PendingEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

std::vector<PendingEvent> PendingRegistry::take_events() {
  std::deque<PendingEvent> taken;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short and leaves the queue empty for new events.
    taken.swap(events_);
  }
  return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

void PendingRegistry::settle_request(std::uint64_t request_id) {
  std::lock_guard lock(mutex_);
  const auto found = item_of_request_.find(request_id);
  if (found == item_of_request_.end()) return;
  // The item stays readable as settled without its payload; only the request id is forgotten, so
  // settling it again does nothing.
  if (auto item = items_.find(found->second); item != items_.end()) item->second = PendingItem{true, std::nullopt};
  item_of_request_.erase(found);
}

std::optional<PendingItem> PendingRegistry::item(std::uint64_t item_id) const {
  std::lock_guard lock(mutex_);
  const auto found = items_.find(item_id);
  if (found == items_.end()) return std::nullopt;
  return found->second;
}

bool PendingRegistry::awaits(std::uint64_t request_id) const {
  std::lock_guard lock(mutex_);
  return item_of_request_.contains(request_id);
}

vesk_identity::Id128 host_fed_services_type_id() {
  static const vesk_identity::Id128 id = vesk_identity::derive_id128("vesk.resource.type", {kHostFedServicesTypeName});
  return id;
}

}  // namespace vesk_host_services
