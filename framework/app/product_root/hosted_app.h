#pragma once
// The hosted applications of a product root: the interface the host drives them through, the
// host's own application type (a world with its schedule and root view), and the borrow-guarded
// downcast every visit of a hosted world goes through.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ecs/world.h"
#include "framework/ui/owner_id.h"

namespace vesk_app {

struct ViewSurfaceGraph;
class HostedPointerInput;

// A hosted application as the host drives it. The first three slots run the application forward
// in time; each returns an optional error text, which the host drops.
class HostedApp {
 public:
  virtual ~HostedApp() = default;

  virtual std::optional<std::string> step(std::uint64_t fixed_step) = 0;
  virtual std::optional<std::string> tick(std::uint64_t fixed_step, double elapsed_seconds, double dt_seconds) = 0;
  virtual std::optional<std::string> frame(std::uint64_t fixed_step) = 0;
  // Unmounts the application from the Owner it was mounted under; an error text when it could not.
  virtual std::optional<std::string> unmount(vesk_ui::OwnerId owner) = 0;
  virtual std::string_view name() const = 0;
  // True when the application holds something its next frame would show that no write to the
  // UI's state told of (a change it reads only when it draws): a window at rest draws again.
  virtual bool wants_frame() const { return false; }
  // Pointer input and the view graph of the application's views, where it has them.
  virtual HostedPointerInput* pointer_input() { return nullptr; }
  virtual const ViewSurfaceGraph* view_graph() const { return nullptr; }

  // The concrete type behind the interface, checked by the downcast.
  virtual vesk::TypeIdentity app_type() const = 0;

  // The borrow the downcast holds while it hands out the application.
  bool borrowed() const { return borrowed_; }

 private:
  friend class HostAppGuard;
  bool borrowed_ = false;
};

// The host's application type: an entity-component world with its schedule and its root view.
class HostApp : public HostedApp {
 public:
  explicit HostApp(std::string name, vesk_ecs::World world = vesk_ecs::World())
      : name_(std::move(name)), world_(std::move(world)) {}

  std::optional<std::string> step(std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> tick(std::uint64_t, double, double) override { return std::nullopt; }
  std::optional<std::string> frame(std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> unmount(vesk_ui::OwnerId) override { return std::nullopt; }
  std::string_view name() const override { return name_; }
  vesk::TypeIdentity app_type() const override { return vesk::type_identity<HostApp>(); }

  vesk_ecs::World& world() { return world_; }
  const vesk_ecs::World& world() const { return world_; }
  // The name of the view the application's tree starts at; empty until the view graph names one.
  const std::string& root_view() const { return root_view_; }
  void set_root_view(std::string view) { root_view_ = std::move(view); }

 private:
  std::string name_;
  vesk_ecs::World world_;
  std::string root_view_;
};

// Mutable access to a host application while the guard lives; a second guard on the same
// application while one is held is a programming error and stops the program.
class HostAppGuard {
 public:
  explicit HostAppGuard(HostApp& app);
  ~HostAppGuard();
  HostAppGuard(const HostAppGuard&) = delete;
  HostAppGuard& operator=(const HostAppGuard&) = delete;
  HostAppGuard(HostAppGuard&& other) noexcept : app_(other.app_) { other.app_ = nullptr; }
  HostAppGuard& operator=(HostAppGuard&&) = delete;

  HostApp& app() const { return *app_; }
  vesk_ecs::World& world() const { return app_->world(); }

 private:
  HostApp* app_;
};

// The application with its guard, or none when it is of another type.
std::optional<HostAppGuard> downcast_hosted_app(HostedApp& app);

using HostedAppList = std::vector<std::unique_ptr<HostedApp>>;

}  // namespace vesk_app

template <>
struct vesk::TypeName<vesk_app::HostApp> : vesk::NamedAs<"vesk_app::app::HostApp"> {};
