/*
 * Manages the scopes that own reactive nodes and cleanups, and the current owner that new cleanups
 * attach to. The current owner is either a scope or a running node, and a running node gets a
 * child scope only when one is asked for. Disposing a scope drains its entries and then its
 * deferred callbacks, newest first. Code run by a drain may register more work or change the
 * owner, so shared cells are borrowed briefly and released before such code runs.
 */
#include "framework/ui/owner.h"

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/ui/factory_build.h"
#include "framework/ui/runtime.h"

namespace vesk_ui {
namespace {

std::uint64_t next_scope_serial() { return ++ReactiveRuntime::scope_serial_counter(); }

// Takes the raw byte because a snapshot can hold moved_out, which is not an OwnerKind.
std::string_view owner_kind_name(std::uint8_t kind) {
  switch (kind) {
    case static_cast<std::uint8_t>(OwnerKind::Computation):
      return "computation";
    case static_cast<std::uint8_t>(OwnerKind::Scope):
      return "scope";
    case static_cast<std::uint8_t>(OwnerKind::ComponentSetup):
      return "component setup";
    case OwnerSnapshot::moved_out:
      return "moved";
    default:
      return "no owner";
  }
}

// Runs one entry taken from a scope (or refused by a disposed one): a node is disposed and, the
// first time, cleared; a cleanup is called and freed.
void run_entry(OwnerEntry entry) {
  if (NodeRef* node = std::get_if<NodeRef>(&entry)) {
    if (ReactiveNode::dispose(**node)) (*node)->clear_value();
  } else {
    // Moving the cleanup into a local frees what it captured on leaving this block, even if the
    // call throws.
    Cleanup cleanup = std::move(std::get<Cleanup>(entry));
    cleanup();
  }
}

// Takes the newest item out of `list`, borrowing it for just that, so that what runs the item may
// add more.
template <class T>
std::optional<T> take_newest(Guarded<std::vector<T>>& list) {
  auto items = list.borrow_mut();
  if (items->empty()) return std::nullopt;
  std::optional<T> newest(std::move(items->back()));
  items->pop_back();
  return newest;
}

void leave_disposal_context() {
  auto contexts = ReactiveRuntime::disposal_contexts().borrow_mut();
  if (!contexts->empty()) contexts->pop_back();
}

// The child scope of the running `node`, made on the first request.
std::shared_ptr<ReactiveOwner> child_scope_of(const NodeRef& node) {
  NodeHeader& header = node->node();
  if (header.child_scope) return header.child_scope;
  auto scope = std::make_shared<ReactiveOwner>(next_scope_serial(), header.factory_site, OwnerKind::Computation,
                                               std::weak_ptr<ReactiveNode>(node));
  // A scope made for a node that is already disposed starts out disposed, so cleanups pushed to it
  // run at once.
  if (header.disposed) scope->disposed = true;
  // Checked again after construction, because overwriting a scope installed in the meantime would
  // lose the entries it holds.
  if (header.child_scope) vesk::fatal(reentrant_init_message);
  header.child_scope = scope;
  return scope;
}

}  // namespace

std::string source_site_text(const std::source_location& site) {
  return fmt::format("{}:{}:{}", site.file_name(), site.line(), site.column());
}

std::string owner_snapshot_text(const OwnerSnapshot& snapshot) {
  std::string text = fmt::format("{} #{}", owner_kind_name(snapshot.kind), snapshot.serial);
  if (snapshot.factory_site)
    text += fmt::format(" (built by the factory at {})", source_site_text(*snapshot.factory_site));
  return text;
}

ReactiveOwner::ReactiveOwner(std::uint64_t serial, std::optional<std::source_location> factory_site, OwnerKind kind,
                             std::weak_ptr<ReactiveNode> parent)
    : serial(serial), factory_site(factory_site), parent(std::move(parent)), kind(kind) {}

OwnerSnapshot ReactiveOwner::snapshot() const { return {serial, factory_site, static_cast<std::uint8_t>(kind)}; }

void ReactiveOwner::push_cleanup(ReactiveOwner& scope, OwnerEntry entry) {
  // ScopeHandle::dispose sets the flag before it drains, so a cleanup registered during or after
  // disposal runs here immediately and is not left in the list.
  if (scope.disposed) {
    run_entry(std::move(entry));
    return;
  }
  scope.entries.borrow_mut()->push_back(std::move(entry));
}

// Takes one item at a time, so entries A, B, C run as C, B, A, and anything added to a list while
// it drains is picked up too. It does not set the disposed flag itself; ScopeHandle::dispose does
// that first. If an item throws, the items not yet taken stay in their lists.
void ReactiveOwner::dispose(ReactiveOwner& scope) {
  ReactiveRuntime::disposal_contexts().borrow_mut()->push_back(scope.snapshot());
  try {
    while (std::optional<OwnerEntry> entry = take_newest(scope.entries)) run_entry(std::move(*entry));
    while (std::optional<Cleanup> callback = take_newest(scope.deferred)) (*callback)();
  } catch (...) {
    // The snapshot pushed above must come off on this path too, or later work would still appear
    // to run inside this disposal.
    leave_disposal_context();
    throw;
  }
  leave_disposal_context();
}

std::shared_ptr<ReactiveOwner> current_owner() {
  // The node is copied out so that the borrow ends with the block; set_current_owner below needs
  // to borrow the same cell mutably.
  NodeRef running;
  {
    auto owner = ReactiveRuntime::current_owner().borrow();
    if (!owner->has_value()) return nullptr;
    if (const auto* scope = std::get_if<OwnerScope>(&**owner)) return scope->scope;
    running = std::get<RunningNode>(**owner).node;
  }
  std::shared_ptr<ReactiveOwner> scope = child_scope_of(running);
  // Replaces the running node with its scope, so the next call returns the scope directly.
  set_current_owner(OwnerScope{scope});
  return scope;
}

// Copies the owner as it stands and, unlike current_owner, never creates a scope.
std::optional<OwnerRef> current_owner_ref() { return *ReactiveRuntime::current_owner().borrow(); }

void set_current_owner(std::optional<OwnerRef> owner) {
  // The previous value is released after the cell is, since releasing it may end a scope.
  std::optional<OwnerRef> previous = std::exchange(*ReactiveRuntime::current_owner().borrow_mut(), std::move(owner));
}

OwnerSnapshot current_owner_context() {
  // For a running node this makes its child scope as a side effect, even though only a description
  // is wanted.
  const std::shared_ptr<ReactiveOwner> owner = current_owner();
  if (!owner) return {};
  return owner->snapshot();
}

void on_cleanup(Cleanup cleanup) {
  // Without a current owner the cleanup is neither stored nor called.
  if (const std::shared_ptr<ReactiveOwner> owner = current_owner()) {
    ReactiveOwner::push_cleanup(*owner, std::move(cleanup));
  }
}

void register_node_weak(ReactiveNode& node) {
  const std::shared_ptr<ReactiveOwner> scope = node.node().child_scope;
  // Only an existing child scope is pointed at the node; none is made here.
  if (!scope) return;
  std::weak_ptr<ReactiveNode> previous = std::exchange(*scope->parent.borrow_mut(), node.weak_from_this());
}

std::shared_ptr<ReactiveOwner> create_scope(OwnerKind kind) {
  return std::make_shared<ReactiveOwner>(next_scope_serial(), current_factory_frame(), kind,
                                         std::weak_ptr<ReactiveNode>());
}

// The old owner is saved in the initializer, before the body replaces it. Nested swaps must end in
// reverse order for each to restore the right owner.
CurrentOwnerSwap::CurrentOwnerSwap(std::optional<OwnerRef> owner) : previous_(current_owner_ref()) {
  set_current_owner(std::move(owner));
}

CurrentOwnerSwap::~CurrentOwnerSwap() { set_current_owner(std::move(previous_)); }

void drop_failed() { vesk::fatal(drop_failure_message); }

ScopeHandle& ScopeHandle::operator=(ScopeHandle&& other) noexcept {
  if (this != &other) {
    // Takes over the old scope and disposes it at the end of this block, when the handle already
    // holds the new one.
    ScopeHandle ended(std::move(*this));
    scope_ = std::move(other.scope_);
  }
  return *this;
}

ScopeHandle::~ScopeHandle() {
  try {
    dispose();
  } catch (...) {
    // An exception leaving a destructor would terminate the program without explanation, so the
    // failure is reported as fatal here.
    drop_failed();
  }
}

void ScopeHandle::dispose() {
  // Emptying the handle first makes a second call, or one from a cleanup, return at once.
  const std::shared_ptr<ReactiveOwner> scope = std::move(scope_);
  if (!scope || scope->disposed) return;
  // Set before draining, so another handle to the same scope does not start a second drain.
  scope->disposed = true;
  ReactiveOwner::dispose(*scope);
}

}  // namespace vesk_ui
