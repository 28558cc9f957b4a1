#pragma once
// The event loop's per-window entry to the host services: take the resource out of the hosted
// application's world, drain it, put it back, and say whether host work is still pending (which
// keeps the window's frames at the fast rate).
//
// The world and the window are reached through the small interfaces below, so that the loop's
// own records plug in without this code knowing them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/host_services/drain.h"
#include "framework/host_services/host_fed_services.h"

namespace vesk_host_services {

// As much of a world's resource map as the services need: entries keyed by type id.
class ResourceMap {
 public:
  virtual ~ResourceMap() = default;
  virtual WorldResource* find(const vesk_identity::Id128& type_id) = 0;
  virtual std::unique_ptr<WorldResource> remove(const vesk_identity::Id128& type_id) = 0;
  // Inserted with the world's current change tick; a value already there is dropped.
  virtual void insert(const vesk_identity::Id128& type_id, std::string_view type_name,
                      std::unique_ptr<WorldResource> value) = 0;
};

// As much of a window as the services need.
class ServicesWindow {
 public:
  virtual ~ServicesWindow() = default;
  // The world of the first hosted application that has one; nothing when the window hosts none.
  virtual ResourceMap* hosted_world() = 0;
  virtual std::string application_id() const = 0;
  virtual HostServicesDriver& services_driver() = 0;
  // The window's host adapter, copied into a resource built for it.
  virtual std::shared_ptr<HostAdapter> host_adapter() const { return nullptr; }
};

void insert_host_fed_services(ResourceMap& world, std::unique_ptr<HostFedServices> services);
// The world's resource, built with its defaults when missing; nothing without a world or while
// an entry of another type holds its id.
HostFedServices* ensure_host_fed_services(ServicesWindow& window);
// The resource moved out of the world; nothing without a world, or when the entry under the id
// is of another type (it is dropped).
std::unique_ptr<HostFedServices> take_host_fed_services(ServicesWindow& window);
// Back into the world; dropped with everything it holds when the world is gone.
void return_host_fed_services(ServicesWindow& window, std::unique_ptr<HostFedServices> services);

// The jobs the window answers itself, on the resource while it is out of the world and before the
// drain performs the rest.
using OwnJobs = std::function<void(HostFedServices& services)>;

bool host_services_tick(ServicesWindow& window, double frame_seconds, const DrainHooks& hooks = {},
                        const OwnJobs& own_jobs = {});

// ---- in-process stand-ins, until the event loop's records take their place ----

class InProcessResourceMap final : public ResourceMap {
 public:
  WorldResource* find(const vesk_identity::Id128& type_id) override;
  std::unique_ptr<WorldResource> remove(const vesk_identity::Id128& type_id) override;
  void insert(const vesk_identity::Id128& type_id, std::string_view type_name,
              std::unique_ptr<WorldResource> value) override;

  std::uint64_t change_tick() const { return change_tick_; }
  void advance_change_tick() { ++change_tick_; }
  // The type name and change tick an entry was inserted with.
  std::optional<std::pair<std::string, std::uint64_t>> entry_info(const vesk_identity::Id128& type_id) const;

 private:
  struct Entry {
    std::unique_ptr<WorldResource> value;
    std::string type_name;
    std::uint64_t change_tick = 0;
  };
  std::map<vesk_identity::Id128, Entry> entries_;
  std::uint64_t change_tick_ = 0;
};

class InProcessWindow final : public ServicesWindow {
 public:
  explicit InProcessWindow(std::string application_id, bool with_world = true);

  ResourceMap* hosted_world() override { return world_ ? &*world_ : nullptr; }
  std::string application_id() const override { return application_id_; }
  HostServicesDriver& services_driver() override { return driver_; }
  std::shared_ptr<HostAdapter> host_adapter() const override { return adapter_; }

  InProcessResourceMap* world() { return world_ ? &*world_ : nullptr; }
  void drop_world() { world_.reset(); }
  void set_host_adapter(std::shared_ptr<HostAdapter> adapter) { adapter_ = std::move(adapter); }

 private:
  std::string application_id_;
  std::optional<InProcessResourceMap> world_;
  HostServicesDriver driver_;
  std::shared_ptr<HostAdapter> adapter_;
};

}  // namespace vesk_host_services
