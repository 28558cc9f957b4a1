/*
 * Checks what linked() puts into a window's world and what a frame does with it. The tests build a
 * window over a SharedUiState, then read resources, change ticks and the schedule straight from
 * window.runner.world. The order and names of the resources, their starting values, the takeover
 * of a published revision and the clear hook each have a test. A death test covers a world that
 * has lost its Revision.
 */
#include "app/ui/host/linked.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/host/revision_system.h"
#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/app/window_input/host_input.h"
#include "framework/ecs/interpolation.h"

namespace murmel_app::ui {
namespace {

using state::SharedUiState;
using state::UiState;

std::shared_ptr<SharedUiState> shared_state() { return std::make_shared<SharedUiState>(); }

// The entry is dereferenced unchecked, so the window must still hold its Revision.
const vesk_ecs::ResourceEntry& revision_entry(const HostedWindow& window) {
  return *window.runner.world.resource_entry(vesk::type_identity<Revision>());
}

TEST(Linked, InsertsTheWindowResourcesInOrderUnderTheirTypeNames) {
  const std::vector<std::string_view> without_assets = {
      "vesk_app::app_loop::RunSeed",    "vesk_ecs::intent::Intents<()>", "vesk_app::host_event::HostInput",
      "vesk_app::jobs::FixedJobs",      "vesk_input::state::InputState", "vesk_app::accessibility::Accessibility",
      "vesk_time::Time",                "murmel_app::ui::Revision",      "vesk_app::world::GameProfile"};
  std::vector<std::string_view> with_assets = without_assets;
  // Index 7 puts the asset server between vesk_time::Time and Revision, so the two lists differ in
  // that one place.
  with_assets.insert(with_assets.begin() + 7, "vesk_assets::server::AssetServer");

  struct Case {
    std::shared_ptr<vesk_assets::AssetServer> assets;
    const std::vector<std::string_view>& names;
  };
  for (const Case& c : {Case{nullptr, without_assets}, Case{std::make_shared<vesk_assets::AssetServer>(), with_assets}}) {
    const HostedWindow window = linked({kOverlayView, c.assets}, shared_state());
    EXPECT_EQ(window.resource_names, c.names);
    // Each listed name is the one the world keeps with the resource of that type.
    const std::vector<vesk::TypeIdentity> types = {
        vesk::type_identity<vesk_app::RunSeed>(),     vesk::type_identity<vesk_ecs::intent::Intents<>>(),
        vesk::type_identity<vesk_app::HostInput>(),   vesk::type_identity<vesk_app::FixedJobs>(),
        vesk::type_identity<vesk_input::state::InputState>(), vesk::type_identity<vesk_app::Accessibility>(),
        vesk::type_identity<vesk_time::Time>(),       vesk::type_identity<vesk_app::AssetServerResource>(),
        vesk::type_identity<Revision>(),              vesk::type_identity<vesk_app::GameProfile>()};
    std::vector<std::string_view> held;
    // AssetServerResource is asked for in both cases. Without assets the world has no entry for it
    // and the loop skips it, which leaves nine names; with assets there are ten.
    for (const vesk::TypeIdentity& type : types) {
      if (const auto* entry = window.runner.world.resource_entry(type)) held.push_back(entry->type_name);
    }
    EXPECT_EQ(held, c.names);
  }
}

TEST(Linked, SetsUpTheValuesTheSystemAndTheSceneRenderTypes) {
  auto shared = shared_state();
  // A fresh state stands at revision 1, so this one publish makes it 2, the value the window must
  // start with.
  shared->publish([](UiState& s) { s.page = 3; });
  {
    vesk_app::RunSeed seed{42};
    // The seed is taken from this thread's slot while the scope lives. The inner block ends the
    // scope, so the window linked further down gets seed 0.
    vesk_app::ThreadSlotScope<vesk_app::RunSeed> scope(seed);
    const HostedWindow window = linked({kMainWindowView, nullptr}, shared);
    EXPECT_EQ(window.runner.world.get_resource<vesk_app::RunSeed>()->value, 42U);
    EXPECT_EQ(window.runner.world.get_resource<Revision>()->value, 2U);
    EXPECT_EQ(window.runner.world.get_resource<vesk_time::Time>()->fixed_step, 1.0 / 60.0);
    EXPECT_EQ(window.runner.world.get_resource<vesk_time::Time>()->elapsed, 0.0);
    EXPECT_EQ(window.runner.world.get_resource<vesk_app::GameProfile>()->value, 1U);
    EXPECT_EQ(*window.runner.world.get_resource<vesk_app::Accessibility>(), vesk_app::Accessibility::default_value());
    EXPECT_TRUE(window.runner.world.fragment_id<vesk_ecs::interpolation::Teleport>().has_value());
    EXPECT_TRUE(window.runner.world.schedule().plans.empty());

    // Asserted, since the next check indexes the first system.
    ASSERT_EQ(window.runner.world.schedule().systems.size(), 1U);
    EXPECT_EQ(window.runner.world.schedule().systems[0].name,
              "murmel_app::ui::linked<murmel_app::ui::settings::MainWindow::{{closure}}>::{{closure}}::{{closure}}::"
              "{{closure}}");
  }
  EXPECT_EQ(linked({}, shared).runner.world.get_resource<vesk_app::RunSeed>()->value, 0U);
  EXPECT_EQ(window_system_name(kOverlayView),
            "murmel_app::ui::linked<murmel_app::ui::overlay::Overlay::{{closure}}>::{{closure}}::{{closure}}::{{closure}}");
  EXPECT_EQ(RevisionSystem::parameter_names(),
            std::vector<std::string>{"vesk_ecs::schedule::param::ResMut<'_, murmel_app::ui::Revision>"});
  EXPECT_EQ(vesk::TypeName<Key>::name, "murmel_app::ui::Key");
  // Two separately built keys with the same text are equal.
  EXPECT_EQ((Key{"Listening:plain:"}), (Key{"Listening:plain:"}));
  EXPECT_NE((Key{"a"}), (Key{"b"}));
}

TEST(Linked, TheFrameTakesOverOnlyAMovedRevision) {
  auto shared = shared_state();
  HostedWindow window = linked({}, shared);
  // The first frame settles the window, so the tick read next is a baseline for a frame before
  // which nothing was published.
  run_window_frame(window);
  const vesk_ecs::Tick still = revision_entry(window).changed_tick;
  run_window_frame(window);
  EXPECT_EQ(revision_entry(window).changed_tick, still);
  EXPECT_EQ(window.runner.world.get_resource<Revision>()->value, 1U);

  shared->publish([](UiState& s) { s.live_text = "one"; });
  shared->publish([](UiState& s) { s.live_text = "two"; });
  // Two publishes since the last frame move the shared revision from 1 to 3; one frame takes over
  // the final value and marks the resource changed.
  run_window_frame(window);
  EXPECT_EQ(window.runner.world.get_resource<Revision>()->value, 3U);
  EXPECT_GT(revision_entry(window).changed_tick, still);
}

TEST(Linked, TheClearHookEmptiesIntentsAndHostEvents) {
  HostedWindow window = linked({}, shared_state());
  window.runner.world.get_resource_mut<vesk_ecs::intent::Intents<>>()->queue.push_back({{}, 1});
  vesk_app::host_input_push_event(window.runner.world, vesk_app::HostEvent{});
  // The hook is called directly, with no frame in between, so whatever is gone afterwards was
  // emptied by it alone.
  window.clear(window.runner.world);
  EXPECT_TRUE(window.runner.world.get_resource<vesk_ecs::intent::Intents<>>()->queue.empty());
  EXPECT_TRUE(window.runner.world.get_resource<vesk_app::HostInput>()->events.empty());
}

TEST(LinkedDeathTest, AWorldWithoutRevisionStops) {
  // The window is built inside the statement, which runs in a child process, so the removed
  // resource does not reach the other tests.
  EXPECT_DEATH(
      {
        HostedWindow window = linked({}, shared_state());
        (void)window.runner.world.remove_resource<Revision>();
        run_window_frame(window);
      },
      "internal error: entered unreachable code: prepare moved the resource into its slot");
}

}  // namespace
}  // namespace murmel_app::ui
