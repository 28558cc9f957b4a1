#pragma once
// Owner scopes: what a computation, a region or a Component setup creates is registered on the
// scope current at that moment, and disposing the scope tears all of it down, newest first. A
// running node becomes an owner lazily: its child scope is made the first time something asks for
// the current owner during its run, and is torn down before each re-run.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/guarded.h"
#include "framework/ui/reactive.h"

namespace vesk_ui {

inline constexpr std::string_view reentrant_init_message = "reentrant init";

// A boxed callback called at most once.
using Cleanup = std::move_only_function<void()>;

enum class OwnerKind : std::uint8_t { Computation = 0, Scope = 1, ComponentSetup = 2 };

// The identity of a scope, kept to explain where a disposed Signal came from.
struct OwnerSnapshot {
  // The kind byte beyond OwnerKind: no owner was current, or the snapshot was moved out.
  static constexpr std::uint8_t no_owner = 255;
  static constexpr std::uint8_t moved_out = 254;

  std::uint64_t serial = 0;
  std::optional<std::source_location> factory_site;
  std::uint8_t kind = no_owner;
};

// "file:line:column".
std::string source_site_text(const std::source_location& site);
// "component setup #7", with " (built by the factory at file:line:column)" when the factory site
// is known.
std::string owner_snapshot_text(const OwnerSnapshot& snapshot);

// The runtime's current owner: a running node (until something asks for an owner) or a scope.
struct RunningNode {
  NodeRef node;
};
struct OwnerScope {
  std::shared_ptr<ReactiveOwner> scope;
};
using OwnerRef = std::variant<RunningNode, OwnerScope>;

// What a scope owns: a node disposed with it (tag 0) or a cleanup called then (tag 1).
using OwnerEntry = std::variant<NodeRef, Cleanup>;

class ReactiveOwner {
 public:
  ReactiveOwner(std::uint64_t serial, std::optional<std::source_location> factory_site, OwnerKind kind,
                std::weak_ptr<ReactiveNode> parent);

  // In registration order.
  Guarded<std::vector<OwnerEntry>> entries;
  // Called after the entries when the scope is torn down.
  Guarded<std::vector<Cleanup>> deferred;
  const std::uint64_t serial;
  const std::optional<std::source_location> factory_site;
  // The node whose child scope this is; empty for explicit scopes.
  Guarded<std::weak_ptr<ReactiveNode>> parent;
  // Set once by whoever ends the scope; what is registered afterwards runs at once.
  bool disposed = false;
  const OwnerKind kind;

  OwnerSnapshot snapshot() const;

  // Registers `entry`, or runs it now when the scope is already disposed.
  static void push_cleanup(ReactiveOwner& scope, OwnerEntry entry);
  // Tears the scope down: entries newest first (also those registered meanwhile), then the
  // deferred callbacks newest first. Leaves the disposed flag alone: a node's child scope is torn
  // down before each re-run and reused. A cleanup that throws leaves the entries not yet taken
  // registered.
  static void dispose(ReactiveOwner& scope);
};

// The current owner as a scope: a running node's child scope is made (and becomes the current
// owner) on the first request. Empty when nothing is current.
std::shared_ptr<ReactiveOwner> current_owner();
// The current owner as it is, without making a child scope.
std::optional<OwnerRef> current_owner_ref();
// Replaces the current owner; the previous value is released.
void set_current_owner(std::optional<OwnerRef> owner);
// The snapshot of current_owner(), or kind 255 when there is none.
OwnerSnapshot current_owner_context();
// Registers `cleanup` on the current owner; without one it is dropped uncalled.
void on_cleanup(Cleanup cleanup);
// Points the node's child scope, when it has one, back at the node.
void register_node_weak(ReactiveNode& node);
// An explicit scope (OwnerKind::Scope, or ComponentSetup for a Component setup): the next serial,
// the innermost factory site, no parent.
std::shared_ptr<ReactiveOwner> create_scope(OwnerKind kind);

// Makes `owner` current for its lifetime and puts the previous owner back afterwards, also when
// an exception leaves the block.
class CurrentOwnerSwap {
 public:
  explicit CurrentOwnerSwap(std::optional<OwnerRef> owner);
  ~CurrentOwnerSwap();
  CurrentOwnerSwap(const CurrentOwnerSwap&) = delete;
  CurrentOwnerSwap& operator=(const CurrentOwnerSwap&) = delete;

 private:
  std::optional<OwnerRef> previous_;
};

inline constexpr std::string_view drop_failure_message =
    "vesk_ui: a cleanup threw while a scope or an effect was dropped; catch the failure inside the cleanup, or end "
    "the scope with `ScopeHandle::dispose` to receive it";

// Stops the program with the message above: called from the destructors that tear scopes down,
// which cannot pass an exception on.
[[noreturn]] void drop_failed();

// Holds an explicit scope and ends it when dropped: the disposed flag is set and the scope torn
// down, once. A destructor cannot pass an exception on, so a cleanup that throws during that
// teardown stops the program (with the message above); a host that must survive such failures
// calls dispose() first, which lets them through.
class ScopeHandle {
 public:
  ScopeHandle() = default;
  explicit ScopeHandle(std::shared_ptr<ReactiveOwner> scope) : scope_(std::move(scope)) {}
  ScopeHandle(ScopeHandle&& other) noexcept = default;
  ScopeHandle& operator=(ScopeHandle&& other) noexcept;
  ScopeHandle(const ScopeHandle&) = delete;
  ScopeHandle& operator=(const ScopeHandle&) = delete;
  ~ScopeHandle();

  const std::shared_ptr<ReactiveOwner>& scope() const { return scope_; }
  // Ends the scope now (when not yet disposed) and lets go of it; failures of its cleanups come
  // out of here. Does nothing on an empty handle.
  void dispose();

 private:
  std::shared_ptr<ReactiveOwner> scope_;
};

// Runs `body` with a fresh explicit scope current and returns the handle that ends it. When the
// body throws, the scope is ended on the way out.
template <class Body>
ScopeHandle reactive_scope(Body&& body) {
  ScopeHandle handle(create_scope(OwnerKind::Scope));
  {
    CurrentOwnerSwap swap(OwnerScope{handle.scope()});
    std::forward<Body>(body)();
  }
  return handle;
}

}  // namespace vesk_ui
