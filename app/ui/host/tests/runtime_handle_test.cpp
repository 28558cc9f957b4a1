/*
 * Exercises the runtime handle from mounting to disposal, with the signals and bindings that hang
 * on it. The handle tests use a rig that links a window to a shared state: a publish moves the
 * revision, a pump carries it into the world, and the UiState signal then takes a snapshot. Errors
 * are compared by their text, so a changed message fails here. The last tests go through
 * mount_under_runtime and runtime_root_element instead, with small factories that return a named
 * element or an error.
 */
#include "app/ui/host/runtime_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ui/host/runtime_root.h"
#include "app/ui/host/ui_state_signal.h"
#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/ecs/schedule/add_system.h"

namespace murmel_app::ui {
namespace {

using state::OverlayPhase;
using state::SharedUiState;
using state::UiState;

// A mounted window with its Revision binding and UiState signal; snapshots are counted.
struct WindowRig {
  // Members are initialised in the order they are declared: the handle needs the shared state, the
  // binding the handle, the signal the binding. The count comes before ui, so it is already zero
  // whenever the lambda runs. The lambda holds this, which ties the signal to a rig that stays
  // where it was built. The handle is mounted as generation 7.
  WindowRig()
      : shared(std::make_shared<SharedUiState>()),
        handle(std::make_shared<RuntimeHandle>(linked({}, shared), 7)),
        revision(handle),
        ui(window_ui_state(revision.signal(), [this] {
          ++snapshots;
          return shared->snapshot();
        })) {}

  // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
  void frame() { ASSERT_TRUE(handle->pump_input().has_value()); }

  std::shared_ptr<SharedUiState> shared;
  std::shared_ptr<RuntimeHandle> handle;
  RuntimeBinding<Revision> revision;
  int snapshots = 0;
  vesk_ui::Signal<UiState> ui;
};

std::string error_text(const std::expected<void, RuntimeError>& result) {
  return result ? "ok" : to_string(result.error());
}

TEST(WindowUiState, TakesOneSnapshotPerMovedRevisionAndPassesOnOnlyChanges) {
  WindowRig rig;
  int phase_runs = 0;
  int view_runs = 0;
  // The two stages show where a change stops: ui feeds phase, and view reads only the key that
  // phase gives.
  const auto phase = vesk_ui::computed([&] {
    ++phase_runs;
    return Key{std::to_string(static_cast<int>(rig.ui.get().phase))};
  });
  const auto view = vesk_ui::computed([&] {
    ++view_runs;
    return phase.get() == Key{std::to_string(static_cast<int>(OverlayPhase::Listening))};
  });
  EXPECT_FALSE(view.get_untracked());
  EXPECT_EQ(rig.snapshots, 1);

  // A still revision: nothing is copied.
  rig.frame();
  rig.frame();
  (void)view.get_untracked();
  EXPECT_EQ(rig.snapshots, 1);

  // Two writes between frames: one snapshot that shows both.
  rig.shared->publish([](UiState& s) { s.phase = OverlayPhase::Listening; });
  rig.shared->publish([](UiState& s) { s.live_text = "hello"; });
  rig.frame();
  EXPECT_TRUE(view.get_untracked());
  EXPECT_EQ(rig.snapshots, 2);
  EXPECT_EQ(rig.ui.get_untracked().live_text, "hello");
  // 1 at the start plus one for each of the two publishes.
  EXPECT_EQ(rig.revision.get().value, 3U);
  EXPECT_EQ(view_runs, 2);

  // A field no view reads: a snapshot, and the phase is read again, but the view does not re-run.
  rig.shared->publish([](UiState& s) { s.keyboard_session_expiry = 5; });
  rig.frame();
  (void)view.get_untracked();
  EXPECT_EQ(rig.snapshots, 3);
  // The runs so far are the first read, the phase change and this publish. The third gives an
  // equal key, so view stays at the two runs for the first read and the phase change.
  EXPECT_EQ(phase_runs, 3);
  EXPECT_EQ(view_runs, 2);
}

TEST(RuntimeHandle, AStillRevisionLeavesItsChangeTick) {
  WindowRig rig;
  const auto changed_tick = [&] {
    vesk_ecs::Tick tick = 0;
    (void)rig.handle->with_live([&](const RuntimeLive& live) {
      tick = live.window.runner.world.resource_entry(vesk::type_identity<Revision>())->changed_tick;
    });
    return tick;
  };
  rig.frame();
  const vesk_ecs::Tick before = changed_tick();
  rig.frame();
  EXPECT_EQ(changed_tick(), before);
}

// A window at rest draws again only when its handle has something for the next pump.
TEST(RuntimeHandle, WantsAFrameForAMovedRevisionOrQueuedIntentsUntilThePump) {
  WindowRig rig;
  rig.frame();
  EXPECT_FALSE(rig.handle->wants_frame());
  rig.shared->publish([](UiState& s) { s.live_text = "heard"; });
  EXPECT_TRUE(rig.handle->wants_frame());
  rig.frame();
  EXPECT_FALSE(rig.handle->wants_frame());
  // No publish here: a queued intent is reason enough for a frame while the revision is still.
  rig.handle->queue_intent();
  EXPECT_TRUE(rig.handle->wants_frame());
  rig.frame();
  EXPECT_FALSE(rig.handle->wants_frame());
}

TEST(RuntimeHandle, PumpHandsQueuedIntentsToTheWorldUnlessARouteIsActive) {
  WindowRig rig;
  rig.handle->queue_intent();
  rig.handle->queue_intent();
  // An active route shuts out the pump and a second route alike. The refused pump must leave both
  // intents queued, since they are delivered after the commit.
  ASSERT_EQ(error_text(rig.handle->begin_route()), "ok");
  EXPECT_EQ(error_text(rig.handle->pump_input()), "a different Runtime input route is already active");
  EXPECT_EQ(error_text(rig.handle->begin_route()), "a different Runtime input route is already active");
  EXPECT_EQ(rig.handle->queued_intents(), 2U);

  ASSERT_EQ(error_text(rig.handle->commit_route()), "ok");
  const std::uint64_t serial = rig.handle->snapshot_signal().get_untracked();
  // Read before the pump: the delivered intents are expected to carry the tick the world had on
  // entering it, not a later one.
  vesk_ecs::Tick entered = 0;
  (void)rig.handle->with_live([&](const RuntimeLive& live) { entered = live.window.runner.world.change_tick(); });
  rig.frame();
  EXPECT_EQ(rig.handle->queued_intents(), 0U);
  // Two intents in one pump move the snapshot signal by one, not two.
  EXPECT_EQ(rig.handle->snapshot_signal().get_untracked(), serial + 1);
  (void)rig.handle->with_live([&](const RuntimeLive& live) {
    const auto& queue = live.window.runner.world.get_resource<vesk_ecs::intent::Intents<>>()->queue;
    ASSERT_EQ(queue.size(), 2U);
    EXPECT_EQ(queue[0].tick, entered);
  });
}

TEST(RuntimeHandle, RouteAndDisposalMisuseGiveTheirTexts) {
  WindowRig rig;
  RuntimeHandle& handle = *rig.handle;
  EXPECT_EQ(error_text(handle.commit_route()), "the Runtime input route is not active");
  ASSERT_EQ(error_text(handle.begin_route()), "ok");
  // After an abort a route can be begun again, and so goes on to the commit below; a second abort
  // or commit in a row is refused with a text of its own.
  ASSERT_EQ(error_text(handle.abort_route()), "ok");
  EXPECT_EQ(error_text(handle.abort_route()), "the Runtime input route is already aborted");
  ASSERT_EQ(error_text(handle.begin_route()), "ok");
  ASSERT_EQ(error_text(handle.commit_route()), "ok");
  EXPECT_EQ(error_text(handle.commit_route()), "the Runtime input route is already committed");

  // The rig mounted generation 7, so 6 is stale. The refusal must leave the handle live for the
  // dispose that follows.
  EXPECT_EQ(error_text(handle.dispose(6)), "stale Runtime generation 6; mounted generation is 7");
  EXPECT_FALSE(handle.disposed());
  EXPECT_EQ(error_text(handle.dispose(7)), "ok");
  EXPECT_EQ(error_text(handle.dispose(7)), "Runtime handle already disposed");
  EXPECT_EQ(handle.route(), RouteState::Inactive);

  EXPECT_EQ(error_text(handle.pump_input()), "Runtime handle is disposed");
  EXPECT_EQ(error_text(handle.advance_service_time(1.0, 0.5)), "Runtime handle is disposed");
  EXPECT_EQ(error_text(handle.with_live([](const RuntimeLive&) {})), "Runtime handle is disposed");
  // try_get reports the disposal as an error, where get() stops the process, as the death test
  // below expects.
  ASSERT_FALSE(rig.revision.try_get().has_value());
  EXPECT_EQ(to_string(rig.revision.try_get().error()), "the Runtime Binding is disposed");
}

TEST(RuntimeHandle, ServiceTimeRunsTheServicePhaseAndMovesTheSnapshotOnlyWithSystemsThere) {
  WindowRig rig;
  const std::uint64_t serial = rig.handle->snapshot_signal().get_untracked();
  ASSERT_EQ(error_text(rig.handle->advance_service_time(2.0, 0.25)), "ok");
  // With no system in the Service phase the call still succeeds, and the signal keeps its value.
  EXPECT_EQ(rig.handle->snapshot_signal().get_untracked(), serial);

  int runs = 0;
  (void)rig.handle->with_live_mut([&](RuntimeLive& live) {
    vesk_ecs::add_system(live.window.runner.world, vesk_ecs::Phase::Service, "test::service",
                         [&runs](vesk_ecs::schedule::param::ResMut<vesk_time::ServiceTime>) { ++runs; });
  });
  ASSERT_EQ(error_text(rig.handle->advance_service_time(3.0, 0.25)), "ok");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(rig.handle->snapshot_signal().get_untracked(), serial + 1);
  (void)rig.handle->with_live([](const RuntimeLive& live) {
    EXPECT_EQ(*live.window.runner.world.get_resource<vesk_time::ServiceTime>(), (vesk_time::ServiceTime{3.0, 0.25}));
  });
}

TEST(RuntimeHandle, InterpolationFractionIsClamped) {
  WindowRig rig;
  // The test has not written a fraction yet, and the handle answers 0.
  EXPECT_EQ(rig.handle->interpolate().value(), 0.0);
  // Values outside 0 to 1 land on the nearer end: 1.5 gives 1 and -0.5 gives 0, while 0.25 comes
  // through as it is.
  for (const auto& [written, expected] : {std::pair{1.5, 1.0}, std::pair{-0.5, 0.0}, std::pair{0.25, 0.25}}) {
    (void)rig.handle->with_live_mut([written](RuntimeLive& live) {
      live.window.runner.world.insert_resource(vesk_time::InterpolationFraction{written});
    });
    EXPECT_EQ(rig.handle->interpolate().value(), expected) << written;
  }
}

// The first case asks for an exclusive borrow inside a shared one. The second reads a binding
// after its handle was disposed.
TEST(RuntimeHandleDeathTest, MisusedBorrowsAndDisposedBindingsStop) {
  EXPECT_DEATH(
      {
        WindowRig rig;
        (void)rig.handle->with_live([&](const RuntimeLive&) { (void)rig.handle->with_live_mut([](RuntimeLive&) {}); });
      },
      "Runtime handle: the live state was borrowed exclusively while another borrow of it is held");
  EXPECT_DEATH(
      {
        WindowRig rig;
        (void)rig.handle->dispose(7);
        (void)rig.revision.get();
      },
      "Runtime Binding is disposed");
}

TEST(MountUnderRuntime, CallsTheFactoryWithTheHandleAndPassesItsErrorOn) {
  auto shared = std::make_shared<SharedUiState>();
  std::shared_ptr<RuntimeHandle> seen;
  auto mounted = mount_under_runtime([&] { return linked({}, shared); },
                                     [&](const std::shared_ptr<RuntimeHandle>& handle)
                                         -> std::expected<vesk_ui::Element, std::string> {
                                       seen = handle;
                                       return vesk_ui::Element::with_name("view");
                                     });
  ASSERT_TRUE(mounted.has_value());
  EXPECT_EQ(mounted->handle, seen);
  EXPECT_EQ(mounted->view.name_text(), "view");
  EXPECT_FALSE(mounted->handle->disposed());

  auto failed = mount_under_runtime([&] { return linked({}, shared); },
                                    [](const std::shared_ptr<RuntimeHandle>&)
                                        -> std::expected<vesk_ui::Element, std::string> {
                                      return std::unexpected("no view");
                                    });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no view");
}

TEST(RuntimeRootElement, IsNamedAfterTheRuntimeIdAndMountsTheWindow) {
  auto shared = std::make_shared<SharedUiState>();
  vesk_ui::Element root = runtime_root_element(
      [shared] { return linked({}, shared); },
      [](const std::shared_ptr<RuntimeHandle>&) -> std::expected<vesk_ui::Element, std::string> {
        return vesk_ui::Element::with_name("overlay-view");
      });
  // The test has no current owner, so the id is the fixed root one and takes nothing from the
  // thread's count.
  EXPECT_EQ(root.name_text(), "runtime:@root:runtime:0");
  vesk_app::RuntimeSlot* slot = vesk_app::runtime_slot_of(root);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(slot->descriptors.size(), 1U);
  EXPECT_EQ(slot->descriptors[0]->name(), "@root:runtime:0");

  // An empty context and a default owner do here, since this descriptor's mount uses neither.
  auto mounted = slot->descriptors[0]->mount({}, vesk_ui::OwnerId{});
  ASSERT_TRUE(mounted.has_value());
  EXPECT_EQ(mounted->replacement.name_text(), "overlay-view");
  EXPECT_EQ(mounted->app->frame(0), std::nullopt);
  EXPECT_EQ(mounted->app->unmount(vesk_ui::OwnerId{}), std::nullopt);
  // The app outlives its unmount; a further frame fails at the pump and returns the handle's text.
  EXPECT_EQ(mounted->app->frame(0), std::optional<std::string>("Runtime handle is disposed"));
}

}  // namespace
}  // namespace murmel_app::ui
