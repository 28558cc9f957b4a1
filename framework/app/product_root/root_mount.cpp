/*
 * Turns a product root's pending element into a mounted tree, or clears away what the attempt
 * made. sync_frame sets up the font stack and the run seed and calls update, which just syncs host
 * resources when a tree is already mounted and otherwise hands a pending element to mount_root.
 * mount_root notes what it creates in a MountAttempt and in the root, and rollback_mount reads
 * both to undo it. The theme, the tree and the mounted flag reach the root at the very end, after
 * any view graph has passed its check.
 */
#include "framework/app/product_root/root_mount.h"

#include <cstdio>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "framework/app/product_root/host_environment.h"
#include "framework/app/product_root/host_sync.h"
#include "framework/app/product_root/host_theme.h"
#include "framework/app/product_root/mount_slots.h"
#include "framework/app/product_root/region_mount.h"
#include "framework/app/product_root/runtime_mount.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/view_surface/graph_error.h"
#include "framework/ui/input/tree_utilities.h"
#include "framework/ui/layout/mount_entry.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/owner_lifecycle.h"

namespace vesk_app {
namespace {

// The control handles as the tree's setup context carries them.
struct AppControlContext final : vesk_ui::ContextValue {
  explicit AppControlContext(AppControl value) : control(std::move(value)) {}
  vesk::TypeIdentity type_identity() const override;
  AppControl control;
};

}  // namespace
}  // namespace vesk_app

// The name has to be specialized before type_identity is instantiated for the type, so the class
// above just declares its member and the definition follows below.
template <>
struct vesk::TypeName<vesk_app::AppControlContext> : vesk::NamedAs<"vesk_app::product_root::AppControlContext"> {};

namespace vesk_app {
namespace {

vesk::TypeIdentity AppControlContext::type_identity() const { return vesk::type_identity<AppControlContext>(); }

// The identity is read before the value is moved from, so the value must not be null. The frame
// holds one value per type, and a later call replaces the earlier one.
void provide(vesk_ui::ContextFrame& frame, std::shared_ptr<const vesk_ui::ContextValue> value) {
  const vesk::TypeIdentity id = value->type_identity();
  frame.insert_or_assign(id, std::move(value));
}


vesk_ui::ContextFrame setup_context_of(ProductRoot& root) {
  vesk_ui::ContextFrame frame;
  if (root.provider_record) provide(frame, root.provider_record);
  // Copied, so the root keeps its own handles when this set is moved into the frame.
  AppControlHandles clones = root.control;
  provide(frame, std::make_shared<const AppControlContext>(AppControl{std::move(clones)}));
  // These run last and can therefore replace the entries put in above.
  for (const auto& provider : root.context_providers) provider(frame);
  return frame;
}

ViewportSlotValue viewport_of(const UiHostState& host) {
  const std::array<float, 4>& insets = host.insets;
  // The last inset moves to the front: {1, 2, 3, 4} is passed on as {4, 1, 2, 3}.
  return ViewportSlotValue{{insets[3], insets[0], insets[1], insets[2]}, host.width, host.height};
}

// The mount itself, inside the mount scope once the thread slots are set: resolution, Runtime
// Views, regions and the graph. The attempt collects what is made, so that every failure can hand
// it to the rollback.
void mount_root(ProductRoot& root, vesk_ui::Element pending, MountAttempt& attempt) {
  const vesk_ui::ThemeHandle theme = std::make_shared<const vesk_ui::theme::Theme>(build_host_theme(root));
  vesk_ui::ContextFrame frame = setup_context_of(root);
  vesk_ui::ContextFrame theme_frame = frame;
  // Added after the context providers have run, so the host's theme wins over one that they put
  // in.
  provide(theme_frame, theme);

  // The viewport slot is set for the resolution alone; the lambda ends its scope before the mount
  // goes on.
  std::expected<vesk_ui::MountInput, vesk_ui::ProjectionError> resolved = [&] {
    const ThreadSlotScope<ViewportSlotValue> viewport(viewport_of(root.ui_host));
    return vesk_ui::mount_component_tree(std::move(pending), root.owner_arena, std::nullopt, theme_frame, {});
  }();
  // Serves the failures before the root's Owner is recorded, which do not go through
  // rollback_mount.
  const auto unmounted = [&root] {
    root.mounted_owner.reset();
    root.region_outputs.clear();
    root.mounted = false;
  };
  if (!resolved) {
    unmounted();
    return;
  }
  // Noted here because the pending mounts are moved into mount_owner below.
  for (const vesk_ui::PendingMount& record : resolved->pending_mounts) attempt.component_owners.push_back(record.owner);
  std::vector<vesk_ui::RegionRecord> regions = std::move(resolved->region_records);
  attempt.tree = std::move(resolved->element);
  // The tree stays inside the attempt while it is edited, so a rollback finds it. rollback_mount
  // also destroys it, which is why the code returns right after that call.
  vesk_ui::Element& tree = *attempt.tree;

  std::expected<vesk_ui::MountedTree, vesk_ui::MountError> mounted =
      vesk_ui::mount_owner(root.owner_arena, "product-root", tree, std::move(resolved->pending_mounts));
  if (!mounted) {
    // The mount disposed the subtree of its root; the rest of what the resolution made goes too.
    for (auto id = attempt.component_owners.rbegin(); id != attempt.component_owners.rend(); ++id) {
      (void)vesk_ui::dispose_owner_subtree(root.owner_arena, *id);
    }
    unmounted();
    return;
  }
  const vesk_ui::OwnerId owner = mounted->root;
  // Recorded before the steps that can still fail, since rollback_mount finds the root's Owner
  // through this field.
  root.mounted_owner = owner;

  std::vector<RuntimeSlotEntry> slots;
  std::vector<std::size_t> slot_path;
  collect_runtime_slots(tree, slot_path, owner, slots);
  {
    const ContextFrameScope pushed(theme_frame);
    std::expected<std::vector<RuntimeViewEntry>, RuntimeDescriptorError> entries =
        mount_runtime_descriptors(tree, root.coordinator, owner);
    if (!entries) return UiHost::rollback_mount(root, attempt);
    // The new entries go in first; the earlier ones are destroyed at the end of this block, still
    // inside the pushed context.
    std::vector<RuntimeViewEntry> replaced = std::exchange(root.runtime_views, std::move(*entries));
  }
  std::expected<RuntimeChildren, std::string> children = mount_runtime_children(root, tree, slots, theme_frame);
  if (!children) return UiHost::rollback_mount(root, attempt);
  attempt.runtime_child_owners = std::move(children->owners);
  // A tree without a Runtime View mounts without a profile. Region output is not in the tree yet
  // and is left to mount_region.
  if (tree_has_runtime_view(tree)) {
    if (!root.bound_profile) {
      report_mount_failure(root, kMountFailureNoProfile);
      return UiHost::rollback_mount(root, attempt);
    }
    if (!bind_runtime_views(tree, *root.bound_profile, binding_revision(root))) {
      report_mount_failure(root, kMountFailureBinding);
      return UiHost::rollback_mount(root, attempt);
    }
  }

  // Regions found in runtime children join the list, so that one loop mounts both kinds.
  for (vesk_ui::RegionRecord& region : children->regions) regions.push_back(std::move(region));
  for (vesk_ui::RegionRecord& record : regions) {
    if (!record.content) return UiHost::rollback_mount(root, attempt);
    vesk_ui::Element content = std::move(record.content->element);
    record.content.reset();
    std::expected<MountedRegion, std::string> region =
        mount_region(root, region_source_of(record), std::move(content), record.path, owner);
    if (!region) {
      report_region_failure(record.key, region.error());
      return UiHost::rollback_mount(root, attempt);
    }
    // Handed to the attempt before the graft, so that after a refused graft the rollback still
    // unmounts the region.
    for (RegionOutput& output : region->outputs) attempt.region_outputs.push_back(std::move(output));
    std::expected<vesk_ui::Element, vesk_ui::Element> grafted =
        vesk_ui::replace_element_at_path(tree, record.path, std::move(region->output));
    if (!grafted) {
      // The refused output never entered the tree, so the rollback's hook release would not reach
      // it.
      vesk_ui::Element refused = std::move(grafted.error());
      vesk_ui::release_element_hooks(refused);
      return UiHost::rollback_mount(root, attempt);
    }
  }

  root.runtime_child_owners = std::exchange(attempt.runtime_child_owners, {});
  root.region_outputs = std::exchange(attempt.region_outputs, {});
  // Forgets the last printed reason, so the same failure is printed again if it returns later.
  root.last_mount_failure = kMountFailureNone;

  if (root.bound_profile) {
    const SurfaceProfile profile = *root.bound_profile;
    ViewSurfaceGraph graph = empty_view_graph(profile, 0);
    std::expected<void, std::string> built = build_runtime_view_graph(tree, graph, profile, 0);
    // Starts out as success; when the build fails, validation is skipped and the test on `built`
    // catches it.
    std::expected<void, ViewGraphError> checked;
    if (built) checked = validate_against_profile(graph, profile);
    if (!built || !checked) {
      // The lists just committed belong to this attempt and go with it.
      attempt.runtime_child_owners = std::exchange(root.runtime_child_owners, {});
      attempt.region_outputs = std::exchange(root.region_outputs, {});
      return UiHost::rollback_mount(root, attempt);
    }
    // The previous graph stays in place until the new one has passed both steps.
    root.view_graph = std::move(graph);
  }

  UiHost::set_theme(root.ui_host, theme);
  UiHost::set_root_element(root.ui_host, std::move(attempt.tree));
  // A moved-from optional still counts as set, hence the explicit reset.
  attempt.tree.reset();
  root.mounted = true;
  root.registered_owners.push_back(owner);
  sync_host_resources(root);
}

}  // namespace

std::string_view mount_failure_text(std::uint8_t reason) {
  switch (reason) {
    case kMountFailureNoProfile:
      return "the tree has a Runtime View but no Surface profile was bound before its first build; call "
             "bind_surface_profile before building";
    case kMountFailureBinding:
      return "a Runtime View failed to mount against the bound Surface profile";
    case kMountFailureNotMounted:
      return "no root tree is mounted";
    default:
      return {};
  }
}

void report_mount_failure(ProductRoot& root, std::uint8_t reason) {
  // Compares with the last reason alone: the calls 0, 0, 1, 0 print three lines.
  if (root.last_mount_failure == reason) return;
  fmt::print(stderr, "error: vesk: product `{}` did not mount: {}\n", root.name, mount_failure_text(reason));
  std::fflush(stderr);
  root.last_mount_failure = reason;
}

void UiHost::sync_frame(ProductRoot& root) {
  const vesk_text::FontStack text_context = build_text_context(root);
  const ThreadSlotScope<RunSeed> seed(RunSeed{root.run_seed});
  update(text_context, root);
}

void UiHost::update(const vesk_text::FontStack& text_context, ProductRoot& root) {
  const vesk_ui::ScopedMeasureFontStack installed(text_context);
  // A mounted tree is not rebuilt here; a pending element waits for as long as that tree stands.
  if (root.mounted && root.ui_host.root_element) {
    sync_host_resources(root);
    return;
  }
  if (!root.root_element) return;
  vesk_ui::Element pending = std::move(*root.root_element);
  // The attempt uses up the pending element. A failed mount does not put it back, so the next call
  // returns early unless a new one has been set.
  root.root_element.reset();

  // Comes before the mount, which reads the host's size and insets for the viewport slot.
  sync_root_viewport(root);

  const vesk_ui::SetupArenaInstall arena(root.setup_arena);
  const ThreadSlotScope<CurrentSurface> surface(
      CurrentSurface{root.surface ? root.surface->environment : std::shared_ptr<vesk_ui::SurfaceEnvironmentCell>()});
  MountAttempt attempt;
  mount_root(root, std::move(pending), attempt);
}

void UiHost::rollback_mount(ProductRoot& root, MountAttempt& attempt) {
  // The steps cope with a partial attempt: an unset tree or Owner and empty lists are passed over.
  // Element hooks go first, while the Owners still exist.
  if (attempt.tree) vesk_ui::release_element_hooks(*attempt.tree);
  if (!attempt.region_outputs.empty()) unmount_region_outputs(root, attempt.region_outputs);
  for (auto id = attempt.runtime_child_owners.rbegin(); id != attempt.runtime_child_owners.rend(); ++id) {
    (void)vesk_ui::dispose_owner_subtree(root.owner_arena, *id);
  }
  (void)unmount_runtime_entries(root.runtime_views);
  if (root.mounted_owner) (void)vesk_ui::dispose_owner_subtree(root.owner_arena, *root.mounted_owner);
  // Components set up beside the root's own Owner are not in its subtree; none may outlive the
  // attempt.
  for (auto id = attempt.component_owners.rbegin(); id != attempt.component_owners.rend(); ++id) {
    (void)vesk_ui::dispose_owner_subtree(root.owner_arena, *id);
  }
  root.mounted_owner.reset();
  root.region_outputs.clear();
  root.mounted = false;
  // Emptied last, as this destroys the tree and the lists walked above.
  attempt = MountAttempt{};
}

}  // namespace vesk_app
