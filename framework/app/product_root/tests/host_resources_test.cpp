/*
 * Checks how host state held in a ProductRoot (insets, size, control handles, fixed step, theme)
 * reaches the resources of each hosted app's world. A typical case builds a root, hangs HostApp
 * entries on it with add_app, runs sync_host_resources or FrameDriver::create, then reads the
 * resources back through the reference add_app returned. Change ticks are the witness for whether
 * a resource was written or left alone, so the order of tick increments and syncs matters. Other
 * cases cover the limits on numeric input and the rule that a hosted app has one borrower at a
 * time.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "framework/app/product_root/frame_driver.h"
#include "framework/app/product_root/host_sync.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/tests/foreign_app.h"

namespace vesk_app {
namespace {

using testing::ForeignApp;

// The reference is taken before the unique_ptr is moved into the entry. The app itself stays on
// the heap, so the reference survives growth of the vector, but not removal of the entry or
// destruction of the root.
HostApp& add_app(std::vector<RuntimeViewEntry>& entries, std::string name) {
  auto app = std::make_unique<HostApp>(std::move(name));
  HostApp& ref = *app;
  entries.push_back(RuntimeViewEntry{std::move(app), {}});
  return ref;
}

// Reads the tick stored beside a resource without touching the resource. A missing resource yields
// 0, so a test that compares ticks should first know that the resource exists or compare against a
// tick it has set up itself.
template <class T>
vesk_ecs::Tick changed_tick(const vesk_ecs::World& world) {
  const vesk_ecs::ResourceEntry* entry = world.resource_entry(vesk::type_identity<T>());
  return entry == nullptr ? 0 : entry->changed_tick;
}

TEST(HostResources, StageViewportTakesTheFourthInsetFirst) {
  ProductRoot root = product_root_new("App");
  root.ui_host.insets = {1.0F, 2.0F, 3.0F, 4.0F};
  root.ui_host.width = 300.0F;
  root.ui_host.height = 200.0F;
  HostApp& app = add_app(root.runtime_views, "a");
  sync_host_resources(root);
  const StageViewport* viewport = app.world().get_resource<StageViewport>();
  ASSERT_NE(viewport, nullptr);
  // The values are collected in the expected storage order, fourth inset first. Host insets {1, 2,
  // 3, 4} therefore read back as 4, 1, 2, 3, followed by the size, and a plain copy in index order
  // would fail here.
  const std::vector<float> fields = {viewport->inset_fourth, viewport->inset_first, viewport->inset_second,
                                     viewport->inset_third,  viewport->width,       viewport->height};
  EXPECT_EQ(fields, (std::vector<float>{4.0F, 1.0F, 2.0F, 3.0F, 300.0F, 200.0F}));
}

TEST(HostResources, DefaultAccessibilityHoldsOneInTheLowWord) {
  const Accessibility value = Accessibility::default_value();
  // The float 1.0 has the bit pattern 0x3F800000. Widening it to 64 bits leaves the high word
  // zero, so the default also has zero in the reduced motion and flag positions.
  EXPECT_EQ(value.packed, std::uint64_t{std::bit_cast<std::uint32_t>(1.0F)});
  const Accessibility packed = Accessibility::pack(7, 2, 1);
  // The first argument fills the low 32 bits, the second starts at bit 32 and the third at bit 40.
  // The accessors below must undo exactly these shifts.
  EXPECT_EQ(packed.packed, 7U | (2ULL << 32) | (1ULL << 40));
  EXPECT_EQ(packed.reduced_motion(), 2);
  EXPECT_EQ(packed.flag(), 1);
}

TEST(HostResources, FrameSyncFillsEveryWorldInVisitingOrderAndSkipsOtherTypes) {
  ProductRoot root = product_root_new("App");
  HostApp& own = add_app(root.runtime_views, "own");
  // An entry whose app is not a HostApp sits between the two hosted ones in visiting order. It
  // must be passed over without ending the walk, which is why "region" is still expected after
  // "own".
  root.runtime_views.push_back(RuntimeViewEntry{std::make_unique<ForeignApp>(), {}});
  root.region_outputs.emplace_back().name = "region";
  HostApp& in_region = add_app(root.region_outputs.back().runtime_views, "region");

  std::vector<std::string> visited;
  for_each_hosted_world(root, [&](vesk_ecs::World& world) {
    // Worlds are recognised by address, so an unexpected world shows up as "?" in the list instead
    // of being silently ignored.
    visited.push_back(&world == &own.world() ? "own" : &world == &in_region.world() ? "region" : "?");
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"own", "region"}));

  sync_host_resources(root);
  for (HostApp* app : {&own, &in_region}) {
    vesk_ecs::World& world = app->world();
    EXPECT_NE(world.get_resource<StageViewport>(), nullptr);
    ASSERT_NE(world.get_resource<AppControl>(), nullptr);
    EXPECT_EQ(world.get_resource<AppControl>()->handles.stop, root.control.stop);
    ASSERT_NE(world.get_resource<Accessibility>(), nullptr);
    EXPECT_EQ(*world.get_resource<Accessibility>(), Accessibility::default_value());
    ASSERT_NE(world.get_resource<vesk_time::Time>(), nullptr);
    EXPECT_EQ(world.get_resource<vesk_time::Time>()->fixed_step, 1.0 / 60.0);
    EXPECT_NE(world.get_resource<vesk_ui::theme::Theme>(), nullptr);
    // The sync has to give back its borrow of each app. One left held would make the next
    // downcast_hosted_app on that app stop the program.
    EXPECT_FALSE(app->borrowed());
  }
}

TEST(HostResources, AWorldsOwnThemeAndControlStayAcrossFrames) {
  ProductRoot root = product_root_new("App");
  HostApp& app = add_app(root.runtime_views, "a");
  vesk_ui::theme::Theme own;
  // 0.25 is a marker in a single palette cell, enough to tell the world's own theme from the
  // host's.
  own.palette[0][0] = 0.25F;
  app.world().insert_resource(own);
  const AppControl foreign_control{};
  app.world().insert_resource(foreign_control);
  // Two frames are run because a later sync, which finds the resources already present, must leave
  // them alone just as the first one does.
  for (int frame = 0; frame < 2; ++frame) sync_host_resources(root);
  EXPECT_EQ(app.world().get_resource<vesk_ui::theme::Theme>()->palette[0][0], 0.25F);
  EXPECT_EQ(app.world().get_resource<AppControl>()->handles.stop, foreign_control.handles.stop);
  // A theme refresh writes the host's theme whatever the world holds.
  const vesk_ui::theme::Theme host_theme = build_host_theme(root);
  insert_theme_resource(app.world(), host_theme);
  EXPECT_EQ(app.world().get_resource<vesk_ui::theme::Theme>()->palette[0][0], host_theme.palette[0][0]);
}

TEST(HostResources, OnlyAPositiveFiniteStepReachesTheClock) {
  // For these steps no Time resource is created at all, as opposed to one holding a substitute
  // value. NaN needs its own case because it fails every ordered comparison.
  for (const double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()}) {
    ProductRoot root = product_root_new("App");
    root.fixed_step = step;
    HostApp& app = add_app(root.runtime_views, "a");
    sync_host_resources(root);
    EXPECT_EQ(app.world().get_resource<vesk_time::Time>(), nullptr) << step;
  }
}

TEST(HostResources, TheViewportIsWrittenOnlyWhenItDiffersAndNaNAlwaysDiffers) {
  ProductRoot root = product_root_new("App");
  HostApp& app = add_app(root.runtime_views, "a");
  vesk_ecs::World& world = app.world();
  sync_host_resources(root);
  const vesk_ecs::Tick first = changed_tick<StageViewport>(world);
  // The tick is moved on between the syncs so that a second write would leave a newer tick than
  // the first. Without this step both writes would carry the same tick and the check would prove
  // nothing.
  world.increment_change_tick();
  sync_host_resources(root);
  EXPECT_EQ(changed_tick<StageViewport>(world), first);

  // NaN compares unequal even to itself, so a stored NaN inset looks different from the host's on
  // each frame. The viewport is then rewritten every time and its tick follows the current one.
  root.ui_host.insets[3] = std::numeric_limits<float>::quiet_NaN();
  for (int frame = 0; frame < 2; ++frame) {
    const vesk_ecs::Tick now = world.increment_change_tick();
    sync_host_resources(root);
    EXPECT_EQ(changed_tick<StageViewport>(world), now) << frame;
  }
}

TEST(HostResources, ViewportInputClampsAndSaturates) {
  UiHostState host = ui_host_state_new(0.4F, 0.4F);
  host.width = 0.4F;  // below the state's own floor, as a caller could leave it
  host.height = 0.4F;
  // Expected conversions: -3 clamps to 0, 5e9 saturates at the 32-bit maximum 4294967295, 2.9
  // truncates to 2 and NaN becomes 0. The size of 0.4 is raised to 1, and 77 passes through
  // unchanged.
  host.insets = {-3.0F, 5e9F, 2.9F, std::numeric_limits<float>::quiet_NaN()};
  const HostViewportInput input = host_viewport_input(host, 77);
  EXPECT_EQ(input, (HostViewportInput{1, 1, 77, {0, 4294967295U, 2, 0}}));
}

TEST(UiHostState, SizeIsRaisedToOne) {
  const UiHostState state = ui_host_state_new(0.0F, -5.0F);
  EXPECT_EQ(state.width, 1.0F);
  EXPECT_EQ(state.height, 1.0F);
  EXPECT_EQ(ui_host_state_new(std::numeric_limits<float>::quiet_NaN(), 20.0F).width, 1.0F);
}

TEST(FrameDriver, AnInvalidConfigurationReturnsItsError) {
  ProductRoot root = product_root_new("App");
  AppConfig config;
  // A zero step makes create return an error, and the root must still hold its earlier step of
  // 1/60 afterwards: a refused configuration leaves no partial change there.
  config.fixed_dt = 0.0;
  const auto driver = FrameDriver::create(config, root);
  ASSERT_FALSE(driver.has_value());
  EXPECT_TRUE(std::holds_alternative<FixedStepError>(driver.error().kind));
  EXPECT_EQ(root.fixed_step, 1.0 / 60.0);
}

TEST(FrameDriver, TheFixedStepReachesTheRootAndEveryWorld) {
  ProductRoot root = product_root_new("App");
  HostApp& bare = add_app(root.runtime_views, "bare");
  HostApp& timed = add_app(root.runtime_views, "timed");
  // The three values are the fixed step, elapsed time and tick count. Only the first may change
  // below; 3.0 and 7 show that an existing clock is updated in place and not replaced by a fresh
  // one.
  timed.world().insert_resource(vesk_time::Time{0.5, 3.0, 7});
  const vesk_ecs::Tick now = timed.world().increment_change_tick();

  AppConfig config;
  config.fixed_dt = 0.02;
  config.frame_limit = 9;
  const auto driver = FrameDriver::create(config, root);
  ASSERT_TRUE(driver.has_value());
  EXPECT_EQ(root.fixed_step, 0.02);
  EXPECT_EQ(driver->fixed_step, 0.02);
  EXPECT_EQ(driver->frame_limit, 9U);
  EXPECT_EQ(driver->control.stop, root.control.stop);
  EXPECT_EQ(driver->control.rate, root.control.rate);

  ASSERT_NE(bare.world().get_resource<vesk_time::Time>(), nullptr);
  EXPECT_EQ(bare.world().get_resource<vesk_time::Time>()->fixed_step, 0.02);
  const vesk_time::Time* time = timed.world().get_resource<vesk_time::Time>();
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->fixed_step, 0.02);
  EXPECT_EQ(time->elapsed, 3.0);
  EXPECT_EQ(time->ticks, 7U);
  // The new step must also be recorded as a change at the current tick, so that code watching for
  // changes to Time can notice it.
  EXPECT_EQ(changed_tick<vesk_time::Time>(timed.world()), now);
}

TEST(FrameDriver, TheRateSetterRefusesRatesThatAreNotPositiveAndFinite) {
  SharedRateSettings shared;
  for (const float rate : {0.0F, -1.0F, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
    EXPECT_FALSE(set_shared_fixed_rate(shared, rate)) << rate;
    // A refused rate leaves the earlier value of 60 in place, checked after each attempt so that
    // one bad input cannot hide behind the next.
    EXPECT_EQ(shared.settings.fixed_rate, 60.0F);
  }
  EXPECT_TRUE(set_shared_fixed_rate(shared, 30.0F));
  EXPECT_EQ(shared.settings.fixed_rate, 30.0F);

  ProductRoot root = product_root_new("App");
  AppConfig config;
  // An unusable present rate does not make create fail, unlike an unusable fixed step. The driver
  // keeps 60 and the follow-display mode.
  config.present_settings.frames_per_second = std::numeric_limits<float>::quiet_NaN();
  const auto driver = FrameDriver::create(config, root);
  ASSERT_TRUE(driver.has_value());
  EXPECT_EQ(driver->rate_copy.fixed_rate, 60.0F);
  EXPECT_EQ(driver->rate_copy.mode, RateSettings::kFollowDisplay);
  config.present_settings.frames_per_second = 24.0F;
  EXPECT_EQ(FrameDriver::create(config, root)->rate_copy.fixed_rate, 24.0F);
}

TEST(HostedAppDeathTest, ASecondGuardStopsTheProgram) {
  HostApp app("a");
  EXPECT_DEATH(
      {
        auto first = downcast_hosted_app(app);
        auto second = downcast_hosted_app(app);
      },
      "hosted application already borrowed");
}

}  // namespace
}  // namespace vesk_app
