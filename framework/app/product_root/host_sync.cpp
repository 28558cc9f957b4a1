#include "framework/app/product_root/host_sync.h"

#include <algorithm>
#include <cmath>

#include "framework/base/saturating.h"

namespace vesk_app {

bool same_viewport(const StageViewport& a, const StageViewport& b) {
  return a.inset_fourth == b.inset_fourth && a.inset_first == b.inset_first && a.inset_second == b.inset_second &&
         a.inset_third == b.inset_third && a.width == b.width && a.height == b.height;
}

bool set_fixed_rate(RateSettings& settings, float frames_per_second) {
  if (!std::isfinite(frames_per_second) || frames_per_second <= 0.0F) return false;
  settings.fixed_rate = frames_per_second;
  return true;
}

void insert_accessibility_resource(vesk_ecs::World& world, Accessibility value) { world.insert_resource(value); }

void insert_theme_resource(vesk_ecs::World& world, const vesk_ui::theme::Theme& theme) {
  world.insert_resource(vesk_ui::theme::Theme(theme));
}

void insert_time_resource(vesk_ecs::World& world, vesk_time::Time value) { world.insert_resource(value); }

void set_world_time_step(vesk_ecs::World& world, double step_seconds) {
  if (!std::isfinite(step_seconds) || step_seconds <= 0.0) return;
  vesk_time::Time time;
  if (const vesk_time::Time* current = world.get_resource<vesk_time::Time>()) time = *current;
  time.fixed_step = step_seconds;
  // Inserting again records the current change tick, which is what a write through the clock does.
  insert_time_resource(world, time);
}

StageViewport stage_viewport_of(const ProductRoot& root) {
  const UiHostState& host = root.ui_host;
  return StageViewport{host.insets[3], host.insets[0], host.insets[1], host.insets[2], host.width, host.height};
}

void sync_stage_viewport(ProductRoot& root, const StageViewport& viewport) {
  for_each_hosted_world(root, [&](vesk_ecs::World& world) {
    const StageViewport* current = world.get_resource<StageViewport>();
    if (current == nullptr || !same_viewport(*current, viewport)) world.insert_resource(viewport);
  });
}

void sync_host_resources(ProductRoot& root) {
  // Built only once a world turns out to have no theme: most frames find one in every world.
  std::optional<vesk_ui::theme::Theme> theme;
  const AppControlHandles handles = root.control;
  const Accessibility accessibility = pack_accessibility(environment_snapshot(root));
  const double step = root.fixed_step;
  for_each_hosted_world(root, [&](vesk_ecs::World& world) {
    set_world_time_step(world, step);
    insert_accessibility_resource(world, accessibility);
    if (world.get_resource<vesk_ui::theme::Theme>() == nullptr) {
      if (!theme) theme = build_host_theme(root);
      insert_theme_resource(world, *theme);
    }
    if (world.get_resource<AppControl>() == nullptr) world.insert_resource(AppControl{handles});
  });
  sync_stage_viewport(root, stage_viewport_of(root));
}

HostViewportInput host_viewport_input(const UiHostState& ui_host, std::uint64_t surface_value) {
  HostViewportInput input;
  input.width = vesk::saturating_cast<std::uint32_t>(at_least_one_point(ui_host.width));
  input.height = vesk::saturating_cast<std::uint32_t>(at_least_one_point(ui_host.height));
  input.surface_value = surface_value;
  // A NaN inset counts as 0, as a negative one does.
  for (std::size_t i = 0; i < 4; ++i) {
    input.insets[i] = vesk::saturating_cast<std::uint32_t>(std::isnan(ui_host.insets[i]) ? 0.0F : ui_host.insets[i]);
  }
  return input;
}

}  // namespace vesk_app
