/*
 * Builds a ProductRoot from an application name, binds a Surface profile to it and walks its
 * hosted applications. The Coordinator derived from the name goes into both the root and its
 * registry, and a profile made for another Coordinator is refused at binding. Binding makes all
 * its checks before its first write, which is how a failure leaves the root untouched. Both public
 * visits end in one helper that picks the entries to hand over.
 */
#include "framework/app/product_root/product_root.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/identity/derive.h"

namespace vesk_app {
namespace {

std::string invalid_profile(std::string_view message) {
  return debug_text(SurfaceError{surface_error::InvalidProfile{std::string(message)}});
}

void visit_entries(std::vector<RuntimeViewEntry>& entries, const std::function<void(HostAppGuard&)>& visit) {
  for (RuntimeViewEntry& entry : entries) {
    // An entry may hold no application; it is passed over, as is one whose downcast gives no
    // guard.
    if (!entry.app) continue;
    // The guard lives for one turn of the loop, so one application's borrow ends before the next
    // one's begins.
    std::optional<HostAppGuard> guard = downcast_hosted_app(*entry.app);
    if (!guard) continue;
    visit(*guard);
  }
}

}  // namespace

CoordinatorId coordinator_for(std::string_view application_name) {
  // The name "notes" is derived from the single part "product-root:notes".
  const std::string part = "product-root:" + std::string(application_name);
  return CoordinatorId{vesk_identity::derive_id128(vesk_identity::kCoordinatorDomain, {part})};
}

ProductRoot product_root_new(std::string_view application_name) {
  ProductRoot root;
  // The same size as the defaults of the root's logical_width and logical_height; keep the two in
  // step.
  root.ui_host = ui_host_state_new(960.0F, 720.0F);
  root.name = std::string(application_name);
  root.coordinator = coordinator_for(application_name);
  root.registry = std::make_shared<SurfaceRegistry>(root.coordinator);
  // The Signals belong to an Owner of their own, current only while they are made.
  vesk_ui::ScopeHandle owner(vesk_ui::create_scope(vesk_ui::OwnerKind::Scope));
  {
    const vesk_ui::CurrentOwnerSwap swap(vesk_ui::OwnerScope{owner.scope()});
    vesk_ui::Signal<RootSurfaceCallback> callback{RootSurfaceCallback{}};
    vesk_ui::Signal<RootSurfaceState> state{RootSurfaceState{}};
    auto environment = std::make_shared<vesk_ui::SurfaceEnvironmentCell>(vesk_ui::surface_environment_new());
    root.surface.emplace(RootSurface{vesk_ui::ScopeHandle(), callback, state, std::move(environment)});
  }
  // Moved in only after the block above has ended, because the swap there was made from this
  // handle's scope. Until then the surface holds an empty handle.
  root.surface->owner = std::move(owner);
  return root;
}

vesk_ui::EnvironmentSnapshot environment_snapshot(const ProductRoot& root) {
  if (!root.surface || !root.surface->environment) return {};
  return root.surface->environment->borrow()->snapshot;
}

ProductRoot product_root_with_element(ProductRoot root, vesk_ui::Element element) {
  root.root_element = std::move(element);
  return root;
}

std::expected<void, std::string> bind_surface_profile(ProductRoot& root, const SurfaceProfile& profile) {
  // Tested before the digest, so a zero revision is reported as such even when the digest is wrong
  // too.
  if (profile.revision == 0) return std::unexpected(invalid_profile("Surface profile revision starts at one"));
  if (surface_profile_digest(profile.identity, profile.revision, profile.capabilities) != profile.digest) {
    return std::unexpected(invalid_profile("Surface profile digest does not match its identity revision and capabilities"));
  }
  if (profile.identity.coordinator != root.coordinator) {
    return std::unexpected(std::string("Surface profile belongs to a different ProductRoot Coordinator"));
  }
  const bool same_as_bound = root.bound_profile.has_value() && *root.bound_profile == profile;
  // A different profile may replace the bound one only until a Runtime View is mounted. With
  // revision 1 bound, revision 2 is accepted while runtime_view_mounted is false and refused once
  // it is true; revision 1 itself is accepted either way.
  if (root.runtime_view_mounted && root.bound_profile.has_value() && !same_as_bound) {
    return std::unexpected(std::string("cannot replace a mounted Runtime View Surface profile"));
  }
  if (same_as_bound) {
    // An identical profile keeps whatever was mounted against it.
    root.bound_profile = profile;
    return {};
  }
  // Both values were made against the profile being replaced, so they are dropped before the new
  // one takes its place.
  root.mounted_runtime_view.reset();
  root.extraction_cache.reset();
  root.bound_profile = profile;
  return {};
}

void for_each_host_app(ProductRoot& root, const std::function<void(HostAppGuard&)>& visit) {
  // The loops hold iterators into these vectors, so `visit` must not add or remove Runtime Views
  // or region outputs.
  visit_entries(root.runtime_views, visit);
  for (RegionOutput& region : root.region_outputs) visit_entries(region.runtime_views, visit);
}

void for_each_hosted_world(ProductRoot& root, const std::function<void(vesk_ecs::World&)>& visit) {
  for_each_host_app(root, [&](HostAppGuard& guard) { visit(guard.world()); });
}

}  // namespace vesk_app
