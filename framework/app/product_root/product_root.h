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

#include "framework/app/product_root/host_render_inputs.h"
#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/hosted_app.h"
#include "framework/app/product_root/host_environment_values.h"
#include "framework/app/product_root/host_locale.h"
#include "framework/app/product_root/host_theme.h"
#include "framework/app/product_root/surface_registry.h"
#include "framework/app/product_root/ui_host_state.h"
#include "framework/app/view_surface/surface_identity.h"
#include "framework/app/view_surface/graph.h"
#include "framework/text/fonts/font_source.h"
#include "framework/ui/component/regions.h"
#include "framework/ui/environment/surface_environment.h"
#include "framework/ui/gesture/gesture_state.h"
#include "framework/ui/guarded.h"
#include "framework/ui/owner.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/signal.h"
#include "framework/ui/theme/theme.h"

namespace vesk_app {

struct WindowLaunch;

// One mounted Runtime View: its hosted application and the Owner it was mounted under.
struct RuntimeViewEntry {
  std::unique_ptr<HostedApp> app;
  vesk_ui::OwnerId owner;
};

// One mounted region: what its mount made (the Runtime Views and runtime children of its output,
// its Owner under its parent) and what its update re-runs (the factory with the setup context
// captured at its setup, the pending flag on the shared region record, its index path).
struct RegionOutput {
  std::string name;
  // From the root of the tree.
  std::vector<std::uint64_t> path;
  std::shared_ptr<vesk_ui::ContentProducer> factory;
  vesk_ui::ContextFrame setup_context;
  // The pending flag is its dirty flag; the record links it to the root's region queue.
  std::shared_ptr<vesk_ui::Region> region;
  // Keeps alive what producing the current output created.
  std::shared_ptr<vesk_ui::ReactiveOwner> content_scope;
  std::vector<RuntimeViewEntry> runtime_views;
  std::vector<vesk_ui::OwnerId> runtime_child_owners;
  vesk_ui::OwnerId owner;
  std::optional<vesk_ui::OwnerId> parent;
};

// The last successful Runtime View extraction and what it was made for.
struct RuntimeExtraction {
  ViewSurfaceGraph graph;
  ProfileStamp profile;
  std::uint64_t epoch = 0;
};

// What the view update keeps once it has mounted a Runtime View against the bound profile.
struct MountedRuntimeView {
  std::uint64_t environment_revision = 0;
};

// The root surface's callback slot, empty until the host installs one.
struct RootSurfaceCallback {
  std::shared_ptr<const std::function<void()>> callback;
  bool operator==(const RootSurfaceCallback&) const = default;
};

// The root surface's state as its Signal carries it; the mount fills it in.
struct RootSurfaceState {
  std::uint64_t mounted_revision = 0;
  bool operator==(const RootSurfaceState&) const = default;
};

// The reactive part of the root surface: the Owner its Signals were created under, and the Signals.
struct RootSurface {
  vesk_ui::ScopeHandle owner;
  vesk_ui::Signal<RootSurfaceCallback> callback;
  vesk_ui::Signal<RootSurfaceState> state;
  // The surface environment that views read, with its Signals under the same Owner; host writes
  // queue their changes here and publish them at once.
  std::shared_ptr<vesk_ui::SurfaceEnvironmentCell> environment;
};

// The window clocks the frame drivers advance.
struct UiClocks {
  double elapsed = 0.0;         // seconds, advanced by the pump and handed to the hosted applications
  double document = 0.0;        // seconds, advanced by the frame
  double interaction_ms = 0.0;  // milliseconds, what the gesture recogniser measures holds against
  std::uint64_t fixed_steps = 0;  // saturating
  // The pointer whose hold already fired its long press.
  std::optional<std::uint32_t> long_press_fired_for;
};

// Set by the run entry for a stepped headless run: frames advance by the fixed step alone.
struct FrameClockState {
  bool stepped = false;
};

// Where the gesture events the frame produces by time alone are handed; empty drops them.
using GestureDispatchHook = std::function<void(std::vector<vesk_ui::GestureEvent>)>;

struct ProductRoot {
  UiHostState ui_host;
  UiClocks clocks;
  // Written by one owner at a time; a write while it is borrowed stops the program.
  vesk_ui::Guarded<FrameClockState> frame_clock;
  GestureDispatchHook gesture_dispatch;
  std::string name;
  // The element the next mount installs; empty until `product_root_with_element`.
  std::optional<vesk_ui::Element> root_element;
  // The hosted applications: the root's own Runtime Views first, then each region's, in order.
  std::vector<RuntimeViewEntry> runtime_views;
  std::vector<vesk_ui::OwnerId> runtime_child_owners;
  std::vector<RegionOutput> region_outputs;
  // The Coordinator's setup arena, installed as the thread's current one while the tree mounts.
  std::shared_ptr<vesk_ui::SetupArena> setup_arena = std::make_shared<vesk_ui::SetupArena>();
  std::optional<RootSurface> surface;
  // The root's own theme (none: the built-in one), which the host theme starts from.
  vesk_ui::ThemeHandle own_theme;
  ThemeSource theme_source;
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
  // The revisions of the host's writes (their values live in the surface's snapshot), and the
  // root's environment revision, counted up by every accepted write.
  HostEnvironmentState environment;
  std::uint64_t environment_revision = 0;
  // The reduced-motion flag the root last took over from its environment.
  bool reduced_motion_applied = false;
  // The tag the theme was last built for.
  std::string last_theme_locale_tag;
  // The root's font configuration, which every text context is built from.
  vesk_text::FontStack fonts = vesk_text::FontStack::make_default();
  // A face that replaces the configured primary faces in every text context, when set.
  std::optional<vesk_text::FontSource> font_source;
  // What building the UI host hands it for the renderer.
  SharedFontHandles font_handles;
  std::optional<RenderEnvironment> render_environment;
  std::array<std::uint8_t, 2> invalidation_markers{};
  bool ui_built = false;

  // ---- The mount of the root tree (root_mount.h) and its regions. ----
  vesk_ui::OwnerArena owner_arena;
  // Set only by a mount that got through every step.
  bool mounted = false;
  std::optional<vesk_ui::OwnerId> mounted_owner;
  // The reason code last printed; 255 for none.
  std::uint8_t last_mount_failure = 255;
  std::uint64_t run_seed = 0;
  // Provided to the tree under its own type identity, when set.
  std::shared_ptr<const vesk_ui::ContextValue> provider_record;
  // Called in order; each adds values to the mount's setup context.
  std::vector<std::function<void(vesk_ui::ContextFrame&)>> context_providers;
  ViewSurfaceGraph view_graph;
  std::optional<RuntimeExtraction> extraction_cache;
  // Where the regions of the mounted tree queue their names when they must re-run.
  std::shared_ptr<vesk_ui::RegionQueue> region_queue = std::make_shared<vesk_ui::RegionQueue>();
  // Disposed at shutdown, the most recently registered first, then the extra Owner.
  std::vector<vesk_ui::OwnerId> registered_owners;
  std::optional<vesk_ui::OwnerId> extra_owner;
  // Handed out once by the shutdown.
  std::vector<std::string> collected_strings;
  // Counted by each region commit's presentation request.
  std::uint64_t presentation_requests = 0;
  // The window parts of the application's launch description, which a windowed run reads; none:
  // the run has the "main" window alone.
  std::shared_ptr<const WindowLaunch> launch;
};

// The Coordinator of the application name: "product-root:" and the name, derived in the
// Coordinator domain.
CoordinatorId coordinator_for(std::string_view application_name);

ProductRoot product_root_new(std::string_view application_name);

// Drops the root's current element, if any, and stores `element`.
ProductRoot product_root_with_element(ProductRoot root, vesk_ui::Element element);

// Checks the profile, then binds it; a failure leaves the root as it was. The two malformed-profile
// failures come as the surface error's debug form, the other two as their plain message.
std::expected<void, std::string> bind_surface_profile(ProductRoot& root, const SurfaceProfile& profile);

// A copy of the surface's environment snapshot (read under a shared borrow); the default
// environment for a root without its surface.
vesk_ui::EnvironmentSnapshot environment_snapshot(const ProductRoot& root);

// Every hosted world of the root that belongs to the host's application type, in visiting order:
// the root's own Runtime Views, then each region output's. Applications of another type are
// skipped; each visit holds the application's borrow guard.
void for_each_hosted_world(ProductRoot& root, const std::function<void(vesk_ecs::World&)>& visit);
// The same visit, handing over the guarded application itself (its name with its world).
void for_each_host_app(ProductRoot& root, const std::function<void(HostAppGuard&)>& visit);

}  // namespace vesk_app

template <>
struct vesk::TypeName<vesk_app::RootSurfaceCallback> : vesk::NamedAs<"vesk_app::product_root::RootSurfaceCallback"> {};
template <>
struct vesk::TypeName<vesk_app::RootSurfaceState> : vesk::NamedAs<"vesk_app::product_root::RootSurfaceState"> {};
