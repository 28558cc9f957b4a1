#pragma once
// The host-side root of one window's user interface: the Coordinator its view surfaces are
// registered under, the profile bound to it, its hosted applications and the values the host
// mirrors into their worlds.
#include <array>
#include <cstdint>
#include <functional>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/hosted_app.h"
#include "framework/app/product_root/surface_registry.h"
#include "framework/app/view_surface/surface_identity.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/theme/theme.h"

namespace vesk_app {

// The part of the host the UI toolkit works on directly, as far as the product root reads it: the
// logical size (never below 1.0) and the safe-area insets in the order the environment delivers
// them.
struct UiHostState {
  float width = 1.0F;
  float height = 1.0F;
  std::array<float, 4> insets{};
  std::uint64_t text_context_revision = 0;
};

// Width and height each raised to at least 1.0 (NaN too).
UiHostState ui_host_state_new(float width, float height);

// One mounted Runtime View: its hosted application and the Owner it was mounted under.
struct RuntimeViewEntry {
  std::unique_ptr<HostedApp> app;
  vesk_ui::OwnerId owner;
};

// A mounted region's output, as far as the host visits it.
struct RegionOutput {
  std::string name;
  std::vector<RuntimeViewEntry> runtime_views;
};

// What the view update keeps once it has mounted a Runtime View against the bound profile.
struct MountedRuntimeView {
  std::uint64_t environment_revision = 0;
};

struct ProductRoot {
  UiHostState ui_host;
  std::string name;
  // The hosted applications: the root's own Runtime Views first, then each region's, in order.
  std::vector<RuntimeViewEntry> runtime_views;
  std::vector<vesk_ui::OwnerId> runtime_child_owners;
  std::vector<RegionOutput> region_outputs;
  vesk_ui::ThemeHandle theme = std::make_shared<const vesk_ui::theme::Theme>();
  std::shared_ptr<SurfaceRegistry> registry;
  std::optional<SurfaceProfile> bound_profile;
  std::optional<MountedRuntimeView> mounted_runtime_view;
  AppControlHandles control;
  // Also the identifier the root passes unchanged to descriptor mounts.
  CoordinatorId coordinator;
  float logical_width = 960.0F;
  float logical_height = 720.0F;
  double fixed_step = 1.0 / 60.0;
  bool runtime_view_mounted = false;
  // The accessibility word of the surface's environment (the default environment until one is
  // written), and the revision the environment holds.
  Accessibility accessibility = Accessibility::default_value();
  std::uint64_t environment_revision = 0;
};

// The Coordinator of the application name: "product-root:" and the name, derived in the
// Coordinator domain.
CoordinatorId coordinator_for(std::string_view application_name);

ProductRoot product_root_new(std::string_view application_name);

// Checks the profile, then binds it; a failure leaves the root as it was. The two malformed-profile
// failures come as the surface error's debug form, the other two as their plain message.
std::expected<void, std::string> bind_surface_profile(ProductRoot& root, const SurfaceProfile& profile);

// Every hosted world of the root that belongs to the host's application type, in visiting order:
// the root's own Runtime Views, then each region output's. Applications of another type are
// skipped; each visit holds the application's borrow guard.
void for_each_hosted_world(ProductRoot& root, const std::function<void(vesk_ecs::World&)>& visit);

}  // namespace vesk_app
