#pragma once
// Keeping the host's resources in every hosted application world.
#include <cstdint>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/product_root.h"
#include "framework/ecs/world.h"

namespace vesk_app {

// Each replaces the world's resource whole and records the world's current change tick.
void insert_accessibility_resource(vesk_ecs::World& world, Accessibility value);
void insert_theme_resource(vesk_ecs::World& world, const vesk_ui::theme::Theme& theme);
void insert_time_resource(vesk_ecs::World& world, vesk_time::Time value);

// Writes a positive finite step into the world's clock (its first field, the rest kept), or
// inserts a clock holding it; any other step leaves the world untouched.
void set_world_time_step(vesk_ecs::World& world, double step_seconds);

// The root's viewport as hosted worlds read it.
StageViewport stage_viewport_of(const ProductRoot& root);

// Inserts the viewport into every hosted world whose current one differs in any field.
void sync_stage_viewport(ProductRoot& root, const StageViewport& viewport);

// Once per frame: the fixed step, `Accessibility`, and (where absent) the theme and `AppControl`
// into every hosted world, then the stage viewport.
void sync_host_resources(ProductRoot& root);

// The "host.viewport" input: the logical size raised to at least 1.0, the insets to at least 0.0,
// each truncated to u32 with saturation, and the surface record's value carried through.
struct HostViewportInput {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t surface_value = 0;
  std::array<std::uint32_t, 4> insets{};
  bool operator==(const HostViewportInput&) const = default;
};

HostViewportInput host_viewport_input(const UiHostState& ui_host, std::uint64_t surface_value);

}  // namespace vesk_app
