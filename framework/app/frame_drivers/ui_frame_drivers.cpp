#include "framework/app/frame_drivers/ui_frame_drivers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "framework/app/frame_drivers/gesture_timing.h"
#include "framework/app/product_root/host_sync.h"
#include "framework/app/product_root/mount_slots.h"
#include "framework/app/product_root/region_update.h"
#include "framework/app/product_root/runtime_extraction.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/base/saturating.h"
#include "framework/ui/async_work.h"
#include "framework/ui/gesture/press_tracking.h"
#include "framework/ui/reactive.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/measure/measure_slot.h"

namespace vesk_app {

namespace {

// A finite, non-negative number of seconds; past the largest duration it stops there.
std::chrono::nanoseconds seconds_to_duration(double seconds) {
  return std::chrono::nanoseconds(vesk::saturating_cast<std::chrono::nanoseconds::rep>(seconds * 1e9));
}

// The counter the hosted applications are handed: never 0, so a first tick before any step still
// reads as a valid step number.
std::uint64_t hosted_step_number(const ProductRoot& root) { return std::max<std::uint64_t>(root.clocks.fixed_steps, 1); }

void refresh_and_sync(ProductRoot& root) {
  {
    const vesk_ui::SetupArenaInstall arena(root.setup_arena);
    refresh_region_geometry(root);
  }
  UiHost::sync_frame(root);
}

// Runs as many effects as were queued when the flush began: effects that queue effects wait for
// the next frame instead of looping within this one.
void flush_queued_effects(vesk_ui::EffectQueue& queue) {
  for (std::size_t remaining = queue.size(); remaining > 0; --remaining) {
    std::optional<vesk_ui::NodeRef> node = queue.pop_front();
    if (!node) break;
    vesk_ui::run_pending_effect(*node);
  }
}

}  // namespace

void for_each_hosted_app(ProductRoot& root, const std::function<void(HostedApp&)>& visit) {
  for (RuntimeViewEntry& entry : root.runtime_views) {
    if (entry.app) visit(*entry.app);
  }
  for (RegionOutput& output : root.region_outputs) {
    for (RuntimeViewEntry& entry : output.runtime_views) {
      if (entry.app) visit(*entry.app);
    }
  }
}

void refresh_region_geometry(ProductRoot& root) {
  const vesk_text::FontStack text_context = build_text_context(root);
  const ThreadSlotScope<RunSeed> seed(RunSeed{root.run_seed});
  update_regions(text_context, root);
}

void pump_async_work(ProductRoot& root, double dt, const PumpOptions& options) {
  ui_host_ensure_built(root);
  const double elapsed_dt = std::isfinite(dt) ? std::max(dt, 0.0) : 0.0;
  root.clocks.elapsed += elapsed_dt;
  set_logical_size(root);
  {
    const vesk_ui::SetupArenaInstall arena(root.setup_arena);
    const vesk_ui::AsyncPumpSettings settings{seconds_to_duration(elapsed_dt), options.background_wait_limit};
    vesk_ui::drive_async_work(root.setup_arena->async_work(), root.setup_arena->async_schedule(), settings,
                              *options.clock,
                              [&root](vesk_ui::OwnerId owner) { return root.owner_arena.lookup(owner).has_value(); });
  }
  const std::uint64_t step_number = hosted_step_number(root);
  const double elapsed = root.clocks.elapsed;
  // The applications' error texts are theirs to report; the tick goes on regardless.
  for_each_hosted_app(root, [&](HostedApp& app) { (void)app.tick(step_number, elapsed, elapsed_dt); });
  refresh_and_sync(root);
}

vesk_time::FrameTime update_ui_frame(FrameDriver& driver, ProductRoot& root, double dt) {
  take_rate_settings(driver);
  const vesk_time::FrameTime time = advance_frame_time(driver, dt);

  ui_host_ensure_built(root);
  root.clocks.document += time.interval;
  // The next build's motion (fades, moves, pressed and hovered states) advances by this frame's
  // interval; the build takes it up once.
  root.ui_host.frame.time_step = time.interval;
  // The second vertical offset is where scrolling asked the document to go; the shown offset eases
  // toward it.
  DocumentScroll& scroll = root.ui_host.frame.scroll;
  if (scroll.offset_y != scroll.second_offset_y) {
    scroll.offset_y = smooth_scroll_toward(scroll.offset_y, scroll.second_offset_y, time.interval,
                                           root.reduced_motion_applied);
  }
  // A scroll has settled once the shown offset is where it was asked to go; the next scroll
  // clears the flag again.
  if (scroll.offset_y == scroll.second_offset_y) root.ui_host.interaction.input.scroll_settled = true;
  root.clocks.interaction_ms += std::max(time.interval * 1000.0, 0.0);
  vesk_ui::GestureState& gesture = root.ui_host.interaction.surface.gesture;
  gesture.now = root.clocks.interaction_ms;
  std::vector<vesk_ui::GestureEvent> gestures = fire_due_gestures(gesture, root.clocks.long_press_fired_for);
  vesk_ui::drop_stale_gesture_state(gesture, root.ui_host.root_element ? &*root.ui_host.root_element : nullptr);
  if (!gestures.empty() && root.gesture_dispatch) root.gesture_dispatch(std::move(gestures));
  set_logical_size(root);

  std::uint32_t run = 0;
  for (; run < time.steps; ++run) {
    if (driver.control.stop->load() != 0) break;
    ui_host_ensure_built(root);
    const vesk_text::FontStack text_context = build_text_context(root);
    const vesk_ui::ScopedMeasureFontStack installed(text_context);
    refresh_and_sync(root);
    root.clocks.fixed_steps = vesk::add_u64_saturating(root.clocks.fixed_steps, std::uint64_t{1});
    const std::uint64_t counter = root.clocks.fixed_steps;
    for_each_hosted_app(root, [&](HostedApp& app) { (void)app.step(counter); });
    refresh_and_sync(root);
    // The extraction keeps the root's cache current for the step; its graph and any refusal are
    // not this frame's concern.
    if (root.bound_profile) {
      const std::optional<SurfaceProfile> profile = root.bound_profile;
      (void)extract_runtime_view(root, profile, counter);
    }
  }
  if (time.steps == 0) refresh_and_sync(root);

  for_each_hosted_world(root, [&](vesk_ecs::World& world) { world.insert_resource(time); });

  {
    const vesk_text::FontStack text_context = build_text_context(root);
    const vesk_ui::ScopedMeasureFontStack installed(text_context);
    {
      const vesk_ui::SetupArenaInstall arena(root.setup_arena);
      flush_queued_effects(*root.setup_arena->effect_queue());
    }
    const std::uint64_t step_number = hosted_step_number(root);
    for_each_hosted_app(root, [&](HostedApp& app) { (void)app.frame(step_number); });
  }

  driver.frame_counter = vesk::add_u64_saturating(driver.frame_counter, std::uint64_t{1});
  driver.total_steps = vesk::add_u64_saturating(driver.total_steps, static_cast<std::uint64_t>(time.steps));
  return time;
}

}  // namespace vesk_app
