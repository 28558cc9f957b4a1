#include "framework/ui/component/expansion.h"

#include <exception>
#include <string>

#include "framework/base/exception_text.h"
#include "framework/ui/element/authoring.h"
#include "framework/ui/element/name_table.h"
#include "framework/ui/layout/projection.h"

namespace vesk_ui {
namespace {

// Pops what was pushed for one setup or body when the block ends, also when it ends by an
// exception.
struct ContextFramePush {
  explicit ContextFramePush(const ContextFrame& frame) { push_context_frame(frame); }
  ~ContextFramePush() { pop_context_frame(); }
  ContextFramePush(const ContextFramePush&) = delete;
  ContextFramePush& operator=(const ContextFramePush&) = delete;
};

struct SetupScopePush {
  explicit SetupScopePush(std::shared_ptr<SetupScope> scope) { push_setup_scope(std::move(scope)); }
  ~SetupScopePush() { pop_setup_scope(); }
  SetupScopePush(const SetupScopePush&) = delete;
  SetupScopePush& operator=(const SetupScopePush&) = delete;
};

// Steps 1 to 9 of a setup run: the state installed for the setup is taken down in the reverse
// order it was put up, on every path.
SetupResult run_installed(OwnerId owner, std::string_view name, std::move_only_function<Element()> setup,
                          const ContextFrame& frame, const std::shared_ptr<ReactiveOwner>& reactive) {
  std::shared_ptr<SetupArena> arena = current_setup_arena();
  SetupArenaInstall arena_install(arena);

  auto scope = std::make_shared<SetupScope>();
  scope->name = std::string(name);
  scope->inherited = frame;
  scope->arena = arena;
  scope->owner = owner;

  std::optional<Element> root;
  {
    SetupScopePush scope_push(scope);
    ContextFramePush frame_push(frame);
    {
      CurrentOwnerSwap owner_swap(OwnerScope{reactive});
      std::move_only_function<Element()> consumed = std::move(setup);
      root.emplace(consumed());
    }
  }

  PendingMount pending;
  pending.owner = owner;
  pending.name = std::string(name);
  pending.scope = reactive;
  pending.arena = std::move(arena);
  pending.mount_hooks = std::move(scope->mount_hooks);
  pending.cleanups = std::move(scope->cleanups);
  pending.post_commit_effects = std::move(scope->post_commit_effects);
  pending.region_mounts = std::move(scope->region_mounts);
  pending.inherited = frame;
  pending.provided = std::exchange(scope->provided, ContextFrame{});
  return {std::move(*root), std::move(pending)};
}

}  // namespace

SetupResult run_component_setup(OwnerId owner, std::string_view name, std::move_only_function<Element()> setup,
                                const ContextFrame& frame) {
  const std::shared_ptr<ReactiveOwner> reactive = create_scope(OwnerKind::ComponentSetup);
  try {
    return run_installed(owner, name, std::move(setup), frame, reactive);
  } catch (...) {
    // No PendingMount will ever end this scope: tear down what the setup created so far (its
    // Signals, effects and cleanups) now. The setup's own failure is what the caller reports, so
    // a cleanup failing on top of it is dropped.
    reactive->disposed = true;
    try {
      ReactiveOwner::dispose(*reactive);
    } catch (...) {
    }
    throw;
  }
}

std::expected<Element, ProjectionError> expand_component(ProjectionContext& context, Element host,
                                                         std::optional<OwnerId> parent, const ContextFrame& frame) {
  ComponentPart part = std::move(*host.component_mut());
  host.component_mut().reset();
  const std::string_view name = part.name;
  OwnerArena& arena = context.arena;

  if (parent) {
    if (auto above = arena.lookup(*parent); !above) return std::unexpected(ProjectionError(above.error()));
  }
  const OwnerId id = insert_owner(arena, std::string(name), false);
  // Recorded at once, so that a failure from here on leaves the owner to the mount entry's
  // disposal.
  context.created_owners.push_back(id);
  if (parent) {
    auto above = arena.lookup(*parent);
    if (!above) return std::unexpected(ProjectionError(above.error()));
    (*above)->children.push_back(id);
    auto created = arena.lookup(id);
    if (!created) return std::unexpected(ProjectionError(created.error()));
    (*created)->parent = *parent;
  }

  std::optional<SetupResult> result;
  try {
    result.emplace(run_component_setup(id, name, std::move(part.setup), frame));
  } catch (...) {
    return std::unexpected(ProjectionError(SetupPanicked{
        vesk::exception_text(std::current_exception()).value_or(std::string(non_string_payload_message)), name}));
  }
  Element root = std::move(result->root);

  apply_authoring(Element::host_attributes(host), root);
  if (!root.style.surface() && !Element::is_wrapper(root)) {
    root.style.update_surface("component:" + std::string(name));
  }
  if (root.name_text().empty()) root.name = element_name(name);

  ContextFrame merged = frame;
  merge_context(merged, result->pending.provided);
  context.pending_mounts.push_back(std::move(result->pending));
  result.reset();

  return project_component_tree(context, std::move(root), id, merged);
}

std::pair<KeyedElement, std::shared_ptr<ReactiveOwner>> run_in_child_owner(const ContextFrame& frame,
                                                                          ContentProducer& body) {
  std::shared_ptr<ReactiveOwner> scope = create_scope(OwnerKind::Scope);
  CurrentOwnerSwap owner_swap(OwnerScope{scope});
  ContextFramePush frame_push(frame);
  KeyedElement produced = body.produce();
  return {std::move(produced), std::move(scope)};
}

void merge_context(ContextFrame& target, ContextFrame provided) {
  for (auto& [id, value] : provided) target.insert_or_assign(id, std::move(value));
}

}  // namespace vesk_ui
