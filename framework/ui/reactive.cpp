#include "framework/ui/reactive.h"

#include <iterator>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/ui/factory_build.h"
#include "framework/ui/owner.h"
#include "framework/ui/runtime.h"

namespace vesk_ui {
namespace {

void leave_batch() {
  auto& depth = ReactiveRuntime::batch_depth();
  if (depth > 0) --depth;
}

// Visits every live observer of `header` by index, with the list released during each visit (the
// visit may add or remove observers). A dead link is replaced by the last one and the index stays.
template <class Visit>
void walk_observers(NodeHeader& header, Visit&& visit) {
  std::size_t index = 0;
  for (;;) {
    NodeRef live;
    {
      auto list = header.observers.borrow_mut();
      if (index >= list->size()) return;
      live = (*list)[index].node.lock();
      if (!live) {
        if (index + 1 != list->size()) (*list)[index] = std::move(list->back());
        list->pop_back();
        continue;
      }
    }
    ++index;
    visit(*live);
  }
}

// Removes the link to `observer` from `source`; skipped while that list is borrowed. A node is
// linked once per source, so the search runs from the back: scopes end their nodes newest first,
// and the newest observers are last, which keeps ending a wide fan-out linear instead of quadratic.
void remove_observer(ReactiveNode& source, const ReactiveNode* observer) {
  auto list = source.node().observers.try_borrow_mut();
  if (!list) return;
  for (auto it = (*list)->end(); it != (*list)->begin();) {
    --it;
    if (it->identity == observer) {
      (*list)->erase(it);
      return;
    }
  }
}

// Replaces the node's sources by what the finished run read: the sources read again in the same
// order (the prefix) stay as they are, the rest is unlinked, the new reads are linked.
void rewire(ReactiveNode& node, TrackingFrame& frame) {
  NodeHeader& header = node.node();
  std::vector<NodeRef> removed;
  {
    auto sources = header.sources.borrow_mut();
    if (frame.reads.empty() && sources->size() <= frame.prefix) return;
    if (sources->size() > frame.prefix) {
      const auto first = sources->begin() + static_cast<std::ptrdiff_t>(frame.prefix);
      removed.assign(std::make_move_iterator(first), std::make_move_iterator(sources->end()));
      sources->erase(first, sources->end());
    }
  }
  for (const NodeRef& source : removed) remove_observer(*source, &node);

  const std::weak_ptr<ReactiveNode> self = node.weak_from_this();
  bool stale = false;
  for (TrackedRead& read : frame.reads) {
    NodeHeader& source = read.node->node();
    if (source.version > read.version || source.state != NodeState::Clean) stale = true;
    source.observers.borrow_mut()->push_back({self, &node});
    header.sources.borrow_mut()->push_back(std::move(read.node));
  }
  removed.clear();
  // Written after it was read: the run saw an old value, so it runs again.
  if (stale) mark_observers(node, NodeState::Dirty);
}

}  // namespace

NodeHeader ReactiveNode::init_header(NodeKind kind) {
  NodeHeader header;
  header.kind = kind;
  if (kind != NodeKind::Source) {
    header.state = NodeState::Dirty;
    header.factory_site = current_factory_frame();
  }
  header.owner = current_owner();
  return header;
}

void track_read(ReactiveNode& node) {
  auto frame_cell = ReactiveRuntime::tracking_frame().borrow_mut();
  if (!frame_cell->has_value()) return;
  TrackingFrame& frame = **frame_cell;
  NodeHeader& header = node.node();
  if (header.last_read_frame == frame.frame_id) return;
  header.last_read_frame = frame.frame_id;
  if (frame.reads.empty()) {
    auto previous = frame.running->node().sources.borrow();
    if (frame.prefix < previous->size() && (*previous)[frame.prefix].get() == &node) {
      ++frame.prefix;
      return;
    }
  }
  frame.reads.push_back({node.shared_from_this(), ReactiveRuntime::version_counter()});
}

void notify_write(ReactiveNode& node) {
  node.node().version = ++ReactiveRuntime::version_counter();
  ++ReactiveRuntime::batch_depth();
  try {
    walk_observers(node.node(), [](ReactiveNode& observer) { mark_observers(observer, NodeState::Dirty); });
  } catch (...) {
    leave_batch();
    throw;
  }
  leave_batch();
  flush_effects();
}

void mark_observers(ReactiveNode& node, NodeState level) {
  NodeHeader& header = node.node();
  if (header.state >= level || header.disposed) return;
  const NodeState previous = header.state;
  header.state = level;
  // Queued once, when it first leaves the clean state.
  if (previous == NodeState::Clean && header.kind == NodeKind::Effect) node.schedule();
  walk_observers(header, [](ReactiveNode& observer) { mark_observers(observer, NodeState::Check); });
}

void queue_pending_effect(NodeRef node) { ReactiveRuntime::pending_effects().borrow_mut()->push_back(std::move(node)); }

void flush_effects() {
  bool& flushing = ReactiveRuntime::flushing();
  if (ReactiveRuntime::batch_depth() > 0 || flushing) return;
  flushing = true;
  const std::uint64_t flush_id = ++ReactiveRuntime::flush_counter();
  try {
    for (;;) {
      std::optional<NodeRef> next = ReactiveRuntime::pending_effects().borrow_mut()->pop_front();
      if (!next) break;
      const NodeRef node = std::move(*next);
      NodeHeader& header = node->node();
      if (header.disposed) continue;
      header.runs_in_flush = header.last_flush == flush_id ? header.runs_in_flush + 1 : 1;
      header.last_flush = flush_id;
      if (header.runs_in_flush <= max_runs_per_flush) {
        run_pending_effect(node);
      } else {
        header.state = NodeState::Clean;
      }
    }
  } catch (...) {
    // The effects still queued wait for the next flush instead of never running again.
    flushing = false;
    throw;
  }
  flushing = false;
}

void run_pending_effect(const NodeRef& node) {
  // Enclosing computations that are about to re-run, innermost first; empty (and so not
  // allocated) unless one of them is stale.
  std::vector<NodeRef> stale_parents;
  std::shared_ptr<ReactiveOwner> scope = node->node().owner.lock();
  while (scope) {
    if (scope->disposed) return;
    NodeRef parent = scope->parent.borrow()->lock();
    if (!parent) break;
    if (parent->node().state != NodeState::Clean) stale_parents.push_back(parent);
    scope = parent->node().owner.lock();
  }
  // Outermost first: a parent's re-run may dispose this node.
  for (auto it = stale_parents.rbegin(); it != stale_parents.rend(); ++it) ReactiveNode::update_if_needed(*it);
  if (!node->node().disposed) ReactiveNode::update_if_needed(node);
}

void ReactiveNode::update_if_needed(const NodeRef& node) {
  NodeHeader& header = node->node();
  if (header.state == NodeState::Check) {
    for (std::size_t index = 0;; ++index) {
      NodeRef source;
      {
        auto sources = header.sources.borrow();
        if (index >= sources->size()) break;
        // A clean source has nothing to bring up to date; skipping it saves a reference count.
        if ((*sources)[index]->node().state == NodeState::Clean) continue;
        source = (*sources)[index];
      }
      update_if_needed(source);
      if (header.state == NodeState::Dirty) break;
    }
    if (header.state == NodeState::Check) {
      header.state = NodeState::Clean;
      return;
    }
  }
  if (header.state == NodeState::Dirty) run_computation(node);
}

void run_computation(const NodeRef& node) {
  NodeHeader& header = node->node();
  if (header.running) vesk::fatal(reactive_cycle_message);
  if (header.disposed) {
    header.state = NodeState::Clean;
    return;
  }
  ++ReactiveRuntime::batch_depth();
  try {
    // What the previous run created goes before the new run starts; the scope itself is reused.
    if (std::shared_ptr<ReactiveOwner> scope = header.child_scope) ReactiveOwner::dispose(*scope);

    header.state = NodeState::Clean;
    header.running = true;
    ++ReactiveRuntime::computation_depth();
    const std::uint64_t frame_id = ++ReactiveRuntime::frame_counter();
    std::optional<TrackingFrame> previous_frame =
        std::exchange(*ReactiveRuntime::tracking_frame().borrow_mut(), TrackingFrame{{}, node, frame_id, 0});
    std::optional<OwnerRef> previous_owner =
        std::exchange(*ReactiveRuntime::current_owner().borrow_mut(),
                      header.child_scope ? OwnerRef(OwnerScope{header.child_scope}) : OwnerRef(RunningNode{node}));
    // Puts the thread's frame and owner back and hands out the finished frame.
    auto restore = [&] {
      std::optional<TrackingFrame> finished =
          std::exchange(*ReactiveRuntime::tracking_frame().borrow_mut(), std::move(previous_frame));
      std::optional<OwnerRef> ours =
          std::exchange(*ReactiveRuntime::current_owner().borrow_mut(), std::move(previous_owner));
      auto& depth = ReactiveRuntime::computation_depth();
      if (depth > 0) --depth;
      header.running = false;
      return finished;
    };

    bool changed = false;
    try {
      changed = node->run();
    } catch (...) {
      restore();
      // A failing computed value is tried again by the next read; a failing effect waits for its
      // next change.
      header.state = header.kind == NodeKind::Effect ? NodeState::Clean : NodeState::Dirty;
      throw;
    }
    std::optional<TrackingFrame> finished = restore();

    // A node disposed by its own run keeps no sources and tells no one.
    if (!header.disposed && finished) rewire(*node, *finished);
    if (changed && !header.disposed) {
      walk_observers(header, [](ReactiveNode& observer) {
        if (!observer.node().running) mark_observers(observer, NodeState::Dirty);
      });
    }
  } catch (...) {
    leave_batch();
    throw;
  }
  leave_batch();
  flush_effects();
}

bool ReactiveNode::dispose(ReactiveNode& node) {
  NodeHeader& header = node.node();
  if (header.disposed) return false;
  header.disposed = true;
  if (header.child_scope && !header.child_scope->disposed) {
    const std::shared_ptr<ReactiveOwner> scope = header.child_scope;
    scope->disposed = true;
    ReactiveOwner::dispose(*scope);
  }
  const std::vector<NodeRef> sources = std::exchange(*header.sources.borrow_mut(), {});
  for (const NodeRef& source : sources) remove_observer(*source, &node);
  const std::vector<ObserverLink> observers = std::exchange(*header.observers.borrow_mut(), {});
  return true;
}

void refresh_before_read(ReactiveNode& node) {
  NodeHeader& header = node.node();
  if (header.running) vesk::fatal(reactive_cycle_message);
  if (header.state == NodeState::Clean || header.disposed) return;
  ReactiveNode::update_if_needed(node.shared_from_this());
}

}  // namespace vesk_ui
