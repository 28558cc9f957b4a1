#include "framework/host_services/services_tick.h"

#include <utility>

namespace vesk_host_services {

void insert_host_fed_services(ResourceMap& world, std::unique_ptr<HostFedServices> services) {
  world.insert(host_fed_services_type_id(), kHostFedServicesTypeName, std::move(services));
}

HostFedServices* ensure_host_fed_services(ServicesWindow& window) {
  ResourceMap* world = window.hosted_world();
  if (world == nullptr) return nullptr;
  if (WorldResource* found = world->find(host_fed_services_type_id())) {
    // An entry of another type under our id is not ours to replace here; taking drops it.
    return found->resource_type_id() == host_fed_services_type_id() ? dynamic_cast<HostFedServices*>(found) : nullptr;
  }
  auto built = std::make_unique<HostFedServices>();
  built->host_adapter = window.host_adapter();
  HostFedServices* inserted = built.get();
  insert_host_fed_services(*world, std::move(built));
  return inserted;
}

std::unique_ptr<HostFedServices> take_host_fed_services(ServicesWindow& window) {
  ResourceMap* world = window.hosted_world();
  if (world == nullptr) return nullptr;
  if (world->find(host_fed_services_type_id()) == nullptr) ensure_host_fed_services(window);
  std::unique_ptr<WorldResource> entry = world->remove(host_fed_services_type_id());
  if (!entry || entry->resource_type_id() != host_fed_services_type_id()) return nullptr;
  auto* services = dynamic_cast<HostFedServices*>(entry.get());
  if (services == nullptr) return nullptr;
  entry.release();
  return std::unique_ptr<HostFedServices>(services);
}

void return_host_fed_services(ServicesWindow& window, std::unique_ptr<HostFedServices> services) {
  if (ResourceMap* world = window.hosted_world()) insert_host_fed_services(*world, std::move(services));
}

bool host_services_tick(ServicesWindow& window, double frame_seconds, const DrainHooks& hooks,
                        const OwnJobs& own_jobs) {
  std::unique_ptr<HostFedServices> services = take_host_fed_services(window);
  if (!services) return false;
  if (own_jobs) own_jobs(*services);
  HostServicesDriver& driver = window.services_driver();
  const std::string application_id = window.application_id();
  drain_host_services(driver, *services, application_id, frame_seconds, hooks);

  // A share count of 1 is the driver's own: no fetch of this window is still running.
  const bool quiet = driver.identity.done && driver.inbox.use_count() == 1 && driver.inbox->size() == 0;
  const bool pending = !quiet || !services->http_requests.empty();
  return_host_fed_services(window, std::move(services));
  return pending;
}

WorldResource* InProcessResourceMap::find(const vesk_identity::Id128& type_id) {
  const auto found = entries_.find(type_id);
  return found == entries_.end() ? nullptr : found->second.value.get();
}

std::unique_ptr<WorldResource> InProcessResourceMap::remove(const vesk_identity::Id128& type_id) {
  const auto found = entries_.find(type_id);
  if (found == entries_.end()) return nullptr;
  std::unique_ptr<WorldResource> value = std::move(found->second.value);
  entries_.erase(found);
  return value;
}

void InProcessResourceMap::insert(const vesk_identity::Id128& type_id, std::string_view type_name,
                                  std::unique_ptr<WorldResource> value) {
  entries_[type_id] = Entry{std::move(value), std::string(type_name), change_tick_};
}

std::optional<std::pair<std::string, std::uint64_t>> InProcessResourceMap::entry_info(
    const vesk_identity::Id128& type_id) const {
  const auto found = entries_.find(type_id);
  if (found == entries_.end()) return std::nullopt;
  return std::pair{found->second.type_name, found->second.change_tick};
}

InProcessWindow::InProcessWindow(std::string application_id, bool with_world)
    : application_id_(std::move(application_id)) {
  if (with_world) world_.emplace();
}

}  // namespace vesk_host_services
