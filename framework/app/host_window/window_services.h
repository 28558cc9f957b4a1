#pragma once
// A window as the host services see it: the resource map of its first hosted application's world,
// that application's name as the application id, and the window's own services driver (which
// carries its completion inbox). The loop builds one for each services tick:
//
//   HostWindowServices services(window);
//   const bool pending = vesk_host_services::host_services_tick(services, frame_seconds);
#include <optional>
#include <string>

#include "framework/app/host_window/host_window.h"
#include "framework/app/product_root/hosted_app.h"
#include "framework/ecs/world.h"
#include "framework/host_services/services_tick.h"

namespace vesk_app {

// A world's resources by the ids the services name them with. The world keeps resources by their
// C++ type, so only the types the services store can be reached: an id of another type is never
// found, and a value inserted under it is dropped.
class HostedWorldResources final : public vesk_host_services::ResourceMap {
 public:
  explicit HostedWorldResources(vesk_ecs::World& world) : world_(world) {}

  vesk_host_services::WorldResource* find(const vesk_identity::Id128& type_id) override;
  std::unique_ptr<vesk_host_services::WorldResource> remove(const vesk_identity::Id128& type_id) override;
  void insert(const vesk_identity::Id128& type_id, std::string_view type_name,
              std::unique_ptr<vesk_host_services::WorldResource> value) override;

 private:
  vesk_ecs::World& world_;
};

// Holds the borrow of the application whose world it lends for as long as it lives, so nothing
// else visits that application mutably while the services have its resources out.
class HostWindowServices final : public vesk_host_services::ServicesWindow {
 public:
  // The first application of the host's type: the root's own Runtime Views, then each region's.
  explicit HostWindowServices(HostWindow& window);

  vesk_host_services::ResourceMap* hosted_world() override { return resources_ ? &*resources_ : nullptr; }
  // Empty when the window hosts no world.
  std::string application_id() const override;
  vesk_host_services::HostServicesDriver& services_driver() override { return window_.services; }

 private:
  HostWindow& window_;
  std::optional<HostAppGuard> guard_;
  std::optional<HostedWorldResources> resources_;
};

}  // namespace vesk_app
