/*
 * Lends the host services the world of a window's first hosted application. `HostWindowServices`
 * searches the window for that application, keeps its guard, and wraps its world in a resource
 * map. The map translates between the services' type ids and the world's C++ types, and answers
 * for a single id, that of `HostFedServices`.
 */
#include "framework/app/host_window/window_services.h"

#include <utility>

namespace vesk_app {
namespace {

using vesk_host_services::HostFedServices;
using vesk_host_services::WorldResource;

bool names_host_fed_services(const vesk_identity::Id128& type_id) {
  return type_id == vesk_host_services::host_fed_services_type_id();
}

std::optional<HostAppGuard> first_host_app(std::vector<RuntimeViewEntry>& entries) {
  for (RuntimeViewEntry& entry : entries) {
    if (!entry.app) continue;
    // Entries without an application, or with one of another type, are passed over.
    if (auto guard = downcast_hosted_app(*entry.app)) return guard;
  }
  return std::nullopt;
}

std::optional<HostAppGuard> first_host_app(ProductRoot& root) {
  if (auto guard = first_host_app(root.runtime_views)) return guard;
  for (RegionOutput& region : root.region_outputs) {
    if (auto guard = first_host_app(region.runtime_views)) return guard;
  }
  return std::nullopt;
}

}  // namespace

WorldResource* HostedWorldResources::find(const vesk_identity::Id128& type_id) {
  if (!names_host_fed_services(type_id)) return nullptr;
  return world_.get_resource_mut<HostFedServices>();
}

std::unique_ptr<WorldResource> HostedWorldResources::remove(const vesk_identity::Id128& type_id) {
  if (!names_host_fed_services(type_id)) return nullptr;
  // The resource leaves the world here, so a second `remove` finds nothing until `insert` has put
  // it back.
  std::optional<HostFedServices> taken = world_.remove_resource<HostFedServices>();
  if (!taken) return nullptr;
  return std::make_unique<HostFedServices>(std::move(*taken));
}

void HostedWorldResources::insert(const vesk_identity::Id128& type_id, std::string_view,
                                  std::unique_ptr<WorldResource> value) {
  if (!names_host_fed_services(type_id)) return;
  // The id does not prove the type of the value, so the cast checks it; a null or different value
  // is destroyed on return.
  auto* services = dynamic_cast<HostFedServices*>(value.get());
  if (services == nullptr) return;
  world_.insert_resource(std::move(*services));
}

HostWindowServices::HostWindowServices(HostWindow& window)
    : window_(window), guard_(first_host_app(window.product_root)) {
  // The map refers to the guarded application's world, so the guard is taken first. Being declared
  // later, `resources_` is also destroyed before the guard.
  if (guard_) resources_.emplace(guard_->world());
}

std::string HostWindowServices::application_id() const {
  return guard_ ? std::string(guard_->app().name()) : std::string();
}

}  // namespace vesk_app
