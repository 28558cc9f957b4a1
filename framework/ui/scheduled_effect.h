#pragma once
// The effect node and the queues it runs from. An effect without a queue of its own waits on the
// thread's pending-effect queue and runs in the next flush; one made for a host with an
// EffectQueue (a post-commit step, a region) is queued there, and the host decides when it runs.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/ui/fifo.h"
#include "framework/ui/guarded.h"
#include "framework/ui/owner.h"
#include "framework/ui/reactive.h"
#include "framework/ui/waking_fifo.h"

namespace vesk_ui {

inline constexpr std::string_view effect_without_owner_message =
    "vesk_ui::effect: no reactive owner; create effects during Component setup, inside another effect or computed, "
    "or inside `reactive_scope` so they can be disposed";

// A host's queue of effects waiting to run. The waker asks the host for a turn.
class EffectQueue {
 public:
  using Waker = WakingFifo<NodeRef>::Waker;

  // Appends `node`; when the queue was empty, calls the waker (if any) after releasing the queue.
  static void enqueue(EffectQueue& queue, NodeRef node) { queue.nodes_.push(std::move(node)); }

  void set_waker(Waker waker) { nodes_.set_waker(std::move(waker)); }
  std::optional<NodeRef> pop_front() { return nodes_.pop_front(); }
  std::size_t size() const { return nodes_.size(); }

 private:
  WakingFifo<NodeRef> nodes_;
};

// Runs the queued effects one at a time, each taken out before it runs (so it may queue more,
// which run in the same call), through run_pending_effect: a disposed node, or one under a
// disposed scope, is skipped. Returns how many nodes were taken.
std::size_t drain_effect_queue(EffectQueue& queue);

class ScheduledEffect final : public ReactiveNode {
 public:
  using Closure = std::move_only_function<void()>;

  // Use std::make_shared; the header is a fresh effect header (dirty, owned by the current owner).
  ScheduledEffect(Closure closure, std::shared_ptr<EffectQueue> queue);
  // Disposes the header first, so the effect leaves the graph and its child scope ends.
  ~ScheduledEffect() override;

  NodeHeader& node() override { return header_; }
  // Calls the closure; a closure already running (borrowed) stops the program.
  bool run() override;
  // The closure becomes one that does nothing, unless it is running right now.
  void clear_value() override;
  std::shared_ptr<EffectQueue> scheduler() override { return queue_; }
  void schedule() override;

 private:
  Guarded<Closure> closure_;
  std::shared_ptr<EffectQueue> queue_;
  NodeHeader header_;
};

// The queue of the nearest enclosing node that has one, searched from `scope` up through parent
// nodes and their owners; none for a scope without a parent.
std::shared_ptr<EffectQueue> find_scheduler(const std::shared_ptr<ReactiveOwner>& scope);

// Creates an effect owned by the current owner (stops with the message above when there is none),
// queued on the enclosing node's EffectQueue when there is one, and runs it now. The returned
// reference is only for looking at it; the owner ends it.
std::shared_ptr<ScheduledEffect> effect(ScheduledEffect::Closure closure);

}  // namespace vesk_ui
