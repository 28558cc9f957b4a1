#pragma once
// The reactive graph of one thread: sources (the cells behind Signals), computed values (cached
// derivations) and effects. A tracked read inside a running computation records a dependency; a
// write marks everything downstream; computed values recompute when pulled; effects queue and run
// first in, first out once the outermost write or run has finished.
//
// Node references are std::shared_ptr / std::weak_ptr (observers hold weak links), chosen over a
// non-atomic intrusive count by bench_ui: non-atomic counts made the effect-heavy graphs (fan-out,
// diamond) at most about a quarter faster and the layered graph no faster beyond noise, while
// propagation stays two orders of magnitude above a plain list of virtual calls; the graph
// bookkeeping dominates, not the counting.
//
// Failures inside a computation or an effect are C++ exceptions; the runtime restores its own
// state on the way out (see run_computation) and lets them continue to the caller.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string_view>
#include <vector>

#include "framework/ui/guarded.h"

namespace vesk_ui {

class ReactiveNode;
class ReactiveOwner;
class EffectQueue;

using NodeRef = std::shared_ptr<ReactiveNode>;

inline constexpr std::string_view reactive_cycle_message =
    "vesk_ui: reactive cycle: a computed Signal read its own value while recomputing (directly or through other "
    "computed Signals); break the loop by reading one side with `sample` or by restructuring the derivation";

// An effect is run at most this many times from the queue in one flush; the next time it is
// dropped from the flush and left clean, so a runaway effect cannot keep a flush alive.
inline constexpr std::uint32_t max_runs_per_flush = 100;

enum class NodeKind : std::uint8_t { Source = 0, Computed = 1, Effect = 2 };
// Ordered: marking only ever raises a node's state.
enum class NodeState : std::uint8_t { Clean = 0, Check = 1, Dirty = 2 };

// A weak link from a source to a node that read it. The address is kept beside it only to
// recognise the node (also while it is being destroyed, when the weak link no longer locks).
struct ObserverLink {
  std::weak_ptr<ReactiveNode> node;
  const ReactiveNode* identity = nullptr;
};

struct NodeHeader {
  // What the node read in its last run, in the order first read.
  Guarded<std::vector<NodeRef>> sources;
  // Who read this node; dead links are removed lazily while walking.
  Guarded<std::vector<ObserverLink>> observers;
  std::uint64_t last_flush = 0;
  std::uint32_t runs_in_flush = 0;
  std::uint64_t last_read_frame = 0;
  // The version counter's value at the last write to this node; 0 until written.
  std::uint64_t version = 0;
  // Owns what the node's runs create; made the first time a run asks for the current owner.
  std::shared_ptr<ReactiveOwner> child_scope;
  // The innermost view factory being built when the node was made (diagnostics only).
  std::optional<std::source_location> factory_site;
  // The scope that was current when the node was made; empty when there was none.
  std::weak_ptr<ReactiveOwner> owner;
  NodeState state = NodeState::Clean;
  bool running = false;
  bool disposed = false;
  NodeKind kind = NodeKind::Source;
};

// One recorded read: the node and the version counter's value when it was read.
struct TrackedRead {
  NodeRef node;
  std::uint64_t version = 0;
};

struct TrackingFrame {
  std::vector<TrackedRead> reads;
  NodeRef running;
  std::uint64_t frame_id = 0;
  // How many of the running node's previous sources were read again, in the same order, before
  // the first read that differs; a re-run that reads exactly the same sources records only this.
  std::size_t prefix = 0;
};

// Every node object implements these five operations, in this order. Nodes are always held by
// std::shared_ptr (made with std::make_shared), since the runtime hands out references to them.
class ReactiveNode : public std::enable_shared_from_this<ReactiveNode> {
 public:
  virtual ~ReactiveNode() = default;

  // The header inside the object.
  virtual NodeHeader& node() = 0;
  // Recomputes or performs the node; true when its value changed (an effect: always false).
  virtual bool run() = 0;
  // Drops what the node holds once it has been disposed.
  virtual void clear_value() = 0;
  // The node's own effect queue, when it has one.
  virtual std::shared_ptr<EffectQueue> scheduler() = 0;
  // Queues the node: on its own queue when it has one, else on the thread's pending-effect queue.
  virtual void schedule() = 0;

  // A fresh header: a source starts clean; a computed value or an effect starts dirty and records
  // the current factory site. Its owner is a weak link to the current owner (which makes a
  // running node's child scope when that is the current owner).
  static NodeHeader init_header(NodeKind kind);
  // Brings the node up to date, pulling its sources first when it is only possibly stale.
  static void update_if_needed(const NodeRef& node);
  // Takes the node out of the graph and ends its child scope. True the first time; the caller
  // then calls clear_value.
  static bool dispose(ReactiveNode& node);
};

// Records a read of `node` by the running computation, if any.
void track_read(ReactiveNode& node);
// Called by every write after the new value is stored: stamps the version, marks the observers
// and flushes the effects.
void notify_write(ReactiveNode& node);
// Raises `node` to `level` (Dirty for direct observers, Check deeper) and marks what depends on
// it; an effect leaving the clean state is scheduled.
void mark_observers(ReactiveNode& node, NodeState level);
// Puts `node` at the back of the thread's pending-effect queue (what `schedule` does for a node
// without a queue of its own).
void queue_pending_effect(NodeRef node);
// Runs the queued effects unless a batch is open or a flush is already running.
void flush_effects();
// Runs one effect taken from a queue: skipped when a scope above it is disposed; enclosing
// computations that are not clean are brought up to date first.
void run_pending_effect(const NodeRef& node);
// Runs the node under a new tracking frame and rewires its sources to what it read.
void run_computation(const NodeRef& node);
// The refresh before a node's value is read: stops with the reactive-cycle message when the node
// is recomputing right now, else brings it up to date.
void refresh_before_read(ReactiveNode& node);

}  // namespace vesk_ui
