/*
 * Creates effects, finds the queue each one waits on and runs them from it. A new effect is tied
 * to the current owner and run once straight away; later runs come through schedule() and a queue.
 */
#include "framework/ui/scheduled_effect.h"

#include <utility>

#include "framework/base/fatal.h"
#include "framework/ui/runtime.h"

namespace vesk_ui {

std::size_t drain_effect_queue(EffectQueue& queue) {
  std::size_t taken = 0;
  while (std::optional<NodeRef> node = queue.pop_front()) {
    ++taken;
    run_pending_effect(*node);
  }
  return taken;
}

ScheduledEffect::ScheduledEffect(Closure closure, std::shared_ptr<EffectQueue> queue)
    : closure_(std::move(closure)), queue_(std::move(queue)), header_(init_header(NodeKind::Effect)) {}

ScheduledEffect::~ScheduledEffect() {
  try {
    // An exception leaving a destructor would end the program through std::terminate, so a failure
    // while disposing goes to drop_failed instead.
    dispose(*this);
  } catch (...) {
    drop_failed();
  }
}

bool ScheduledEffect::run() {
  // The borrow lasts for the whole call, which is how clear_value can tell that the closure is
  // running and leave it in place.
  auto closure = closure_.borrow_mut();
  if (*closure) (*closure)();
  return false;
}

void ScheduledEffect::clear_value() {
  Closure released;
  {
    auto closure = closure_.try_borrow_mut();
    if (!closure) return;
    released = std::exchange(**closure, [] {});
  }
  // Released after the cell, since what the closure captured may end scopes as it goes.
}

void ScheduledEffect::schedule() {
  if (queue_) {
    EffectQueue::enqueue(*queue_, shared_from_this());
    return;
  }
  queue_pending_effect(shared_from_this());
}

std::shared_ptr<EffectQueue> find_scheduler(const std::shared_ptr<ReactiveOwner>& scope) {
  std::shared_ptr<ReactiveOwner> owner = scope;
  while (owner) {
    // Each step climbs two links: from a scope to the node it belongs to, then from that node to
    // the scope it was made in. A parent that no longer exists ends the search just as a missing
    // one does.
    const NodeRef parent = owner->parent.borrow()->lock();
    if (!parent) return nullptr;
    if (std::shared_ptr<EffectQueue> queue = parent->scheduler()) return queue;
    owner = parent->node().owner.lock();
  }
  return nullptr;
}

std::shared_ptr<ScheduledEffect> effect(ScheduledEffect::Closure closure) {
  // Asking for the owner first makes a running node's child scope, whose parent link is where the
  // search for a queue starts.
  const std::shared_ptr<ReactiveOwner> owner = current_owner();
  std::shared_ptr<EffectQueue> queue = find_scheduler(owner);
  if (!owner) vesk::fatal(effect_without_owner_message);
  auto node = std::make_shared<ScheduledEffect>(std::move(closure), std::move(queue));
  register_node_weak(*node);
  ReactiveOwner::push_cleanup(*owner, NodeRef(node));
  // The node can already be disposed by the time it is registered with its owner; the closure is
  // then not run at all.
  if (!node->node().disposed) run_computation(node);
  return node;
}

}  // namespace vesk_ui
