/*
 * Checks what the program asks of its UI host at launch, and that the window roots it hands over
 * work once mounted. The first test compares a launch description field by field and runs the
 * framework's own validation on it. The second mounts each root by hand through its runtime slot
 * and looks into the world behind it. The third lets the framework's host mount the overlay and
 * drive frames, so a change to the shared state has to travel through the hosted world to reach
 * the element tree.
 */
#include "main/application_launch.h"

#include <gtest/gtest.h>

#include "app/ui/host/linked.h"
#include "app/ui/host/runtime_root.h"
#include "app/ui/overlay/overlay.h"
#include "app/state/ui_changes.h"
#include "framework/app/frame_drivers/ui_frame_drivers.h"
#include "framework/app/launch_manifest.h"
#include "framework/app/product_root/ui_host.h"
#include "main/tests/element_search.h"

namespace murmel_main {
namespace {

TEST(LaunchSpec, DescribesTheRunOptionsTheOverlayTheSceneAndTheHandler) {
  struct Row {
    bool first_run;
    bool show_in_dock;
    std::uint32_t width;
    std::uint32_t height;
  };
  // The first row is a first run, expected at 560 × 440 with no dock icon; the second is a later
  // run at 720 × 520 with one. Everything else below must come out the same for both.
  for (const Row row : {Row{true, false, 560, 440}, Row{false, true, 720, 520}}) {
    murmel_app::state::UiState first;
    first.settings.show_in_dock = row.show_in_dock;
    const auto sink = vesk_app::new_app_event_sink();
    // Kept in a variable because the spec is later compared with this pointer: the same shared
    // function has to come through, not a copy of it.
    const auto handler = std::make_shared<const std::function<void(const vesk_app::AppEvent&)>>(
        [](const vesk_app::AppEvent&) {});
    const auto spec = application_launch_spec({&first, row.first_run, sink, handler});

    EXPECT_EQ(spec.app_name, "murmel");
    EXPECT_EQ(spec.config.title, "Murmel");
    EXPECT_EQ(spec.config.width, row.width);
    EXPECT_EQ(spec.config.height, row.height);
    EXPECT_FALSE(spec.config.root_window_resizable);
    EXPECT_FALSE(spec.config.root_window_visible) << "no window opens at start";
    EXPECT_EQ(spec.config.show_in_dock, row.show_in_dock);
    EXPECT_EQ(spec.config.root_window_backdrop, 2);
    EXPECT_EQ(spec.command_queue, sink);

    ASSERT_EQ(spec.windows.size(), 1U);
    const auto& overlay = spec.windows[0];
    EXPECT_EQ(overlay.name, "overlay");
    EXPECT_EQ(overlay.title, "");
    EXPECT_TRUE(overlay.overlay.has_value());
    EXPECT_EQ(overlay.width, 360U);
    EXPECT_EQ(overlay.height, 44U);
    // Half of the height of 44, so the short ends of the overlay are full half circles.
    EXPECT_EQ(overlay.corner_radius, 22.0F);
    EXPECT_EQ(overlay.backdrop, vesk_app::BackdropStyle::Hud);
    EXPECT_EQ(overlay.placement, (vesk_app::WindowPlacement{0, 24, vesk_app::WindowAnchor::TopCenter,
                                                            vesk_app::ScreenChoice::UnderPointer}));
    EXPECT_EQ(overlay.auto_size, 0);
    EXPECT_FALSE(overlay.resizable);
    EXPECT_FALSE(overlay.visible_at_start);

    EXPECT_EQ(spec.scene_ids, std::vector<std::string>{"main"});
    ASSERT_TRUE(spec.menu_bar);
    EXPECT_EQ(spec.menu_bar->size(), 3U);
    ASSERT_TRUE(spec.tray);
    ASSERT_TRUE(spec.event_handler);
    EXPECT_EQ(spec.event_handler->action_type_name, "murmel_app::ui::tray::MenuCommand");
    EXPECT_EQ(spec.event_handler->handle, handler);
    EXPECT_TRUE(spec.fonts.empty());
    EXPECT_TRUE(spec.extensions.empty());

    // The result holds either an error or the validated launch; only the error alternative is
    // looked at, and its text becomes the test's failure.
    const auto validated = vesk_app::validate_launch_spec(spec);
    if (const auto* error = std::get_if<vesk_app::LaunchSpecError>(&validated)) {
      ADD_FAILURE() << vesk_app::launch_spec_error_text(*error);
    }
  }
}

// Mounts the root's runtime slot as the host would and returns the mounted window's application
// with the view its factory built.
std::optional<vesk_app::RuntimeMount> mount_root(const vesk_ui::Element& root) {
  vesk_app::RuntimeSlot* slot = vesk_app::runtime_slot_of(root);
  // A root without a runtime slot gives null, which has to be ruled out before the count is read.
  // Exactly one descriptor is expected, so index 0 below is the whole list.
  if (slot == nullptr || slot->descriptors.size() != 1) return std::nullopt;
  auto mounted = slot->descriptors[0]->mount({}, {});
  if (!mounted) return std::nullopt;
  return std::move(*mounted);
}

TEST(LaunchSpec, EachWindowsRootIsTheViewOfALinkedWorld) {
  auto [sender, receiver] = murmel_app::service_inbox();
  murmel_app::UiHandle handle{sender, std::make_shared<murmel_app::state::SharedUiState>(), {}, {}, {}};
  // Published before either root is built, so both worlds are expected at revision 2 as soon as
  // they are mounted, without the test running a frame.
  handle.state->publish([](murmel_app::state::UiState& s) { s.page = 2; });

  struct Row {
    vesk_ui::Element root;
    std::string_view view;
    std::string_view component;  // empty: a view that is no component
    std::string_view element;    // empty: any name
  };
  Row rows[] = {{overlay_root_view(handle), murmel_app::ui::kOverlayView, murmel_app::ui::overlay::Overlay::TYPE_NAME, ""},
                {main_window_root_view(handle), murmel_app::ui::kMainWindowView, "", "MainWindow"}};
  for (Row& row : rows) {
    EXPECT_EQ(row.root.name_text(), "runtime:@root:runtime:0");
    std::optional<vesk_app::RuntimeMount> mounted = mount_root(row.root);
    ASSERT_TRUE(mounted.has_value()) << row.view;
    const std::unique_ptr<vesk_app::HostedApp>& app = mounted->app;
    const vesk_ui::Element& view = mounted->replacement;
    if (!row.component.empty()) {
      ASSERT_TRUE(view.component().has_value()) << row.view;
      EXPECT_EQ(view.component()->name, row.component);
    }
    if (!row.element.empty()) {
      EXPECT_EQ(view.name_text(), row.element) << row.view;
    }
    // The mount gives only the host's interface; the concrete type is needed to reach the live
    // world. A null here means the root was mounted as some other kind of application.
    const auto* window = dynamic_cast<const murmel_app::ui::HostedWindowApp*>(app.get());
    ASSERT_NE(window, nullptr) << row.view;
    (void)window->handle()->with_live([&](const murmel_app::ui::RuntimeLive& live) {
      EXPECT_EQ(live.window.runner.world.get_resource<murmel_app::ui::Revision>()->value, 2U);
      ASSERT_EQ(live.window.runner.world.schedule().systems.size(), 1U);
      EXPECT_EQ(live.window.runner.world.schedule().systems[0].name, murmel_app::ui::window_system_name(row.view));
    });
  }

  // The overlay's factory is the one the host calls; without a shared state there is none.
  const auto sink = vesk_app::new_app_event_sink();
  const auto spec = application_launch_spec({nullptr, false, sink, nullptr, handle});
  // The results of the two calls are dropped: what counts is that the second works after the
  // first, so the factory must not use up the handle it holds.
  ASSERT_TRUE(spec.windows.at(0).root_view);
  (*spec.windows[0].root_view)();
  (*spec.windows[0].root_view)();
  EXPECT_FALSE(application_launch_spec({nullptr, false, sink, nullptr}).windows.at(0).root_view);
}

using testing::find_named;
using testing::text_of;

// The host mounts the overlay's root in the window's product root and runs the window's frames;
// each frame pumps the hosted world, whose system takes the shared revision over.
TEST(LaunchSpec, TheOverlaysRootFollowsADictationFrameByFrame) {
  namespace state = murmel_app::state;
  auto [sender, receiver] = murmel_app::service_inbox();
  murmel_app::UiHandle handle{sender, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  vesk_app::ProductRoot root = vesk_app::product_root_new("murmel.overlay");
  root.root_element = overlay_root_view(handle);
  // The host's first build mounts the pending root.
  vesk_app::ui_host_ensure_built(root);
  ASSERT_TRUE(root.mounted);
  ASSERT_EQ(root.runtime_views.size(), 1U);
  vesk_app::FrameDriver driver;

  struct Step {
    std::function<void(state::SharedUiState&)> change;
    const char* text;
    float opacity;
    bool meter;
  };
  // The order matters, as each step starts from the state the one before left: the last expects
  // "Inserted" to be still shown only because the step before it put that there.
  const Step steps[] = {
      {state::begin_listening, "Listening…", 1.0f, true},
      {state::set_overlay_finishing, "Finishing…", 1.0f, false},
      {[](state::SharedUiState& shared) { state::set_overlay_result(shared, state::OverlayPhase::Inserted, std::nullopt); },
       "Inserted", 1.0f, false},
      // Fading out, it keeps the last visible state.
      {state::hide_overlay_phase, "Inserted", 0.0f, false},
  };
  for (const Step& step : steps) {
    step.change(*handle.state);
    // The hosted world is pumped at the end of a frame, after the views were refreshed, so the
    // views show what it took over on the next frame.
    (void)vesk_app::update_ui_frame(driver, root, 1.0 / 60.0);
    (void)vesk_app::update_ui_frame(driver, root, 1.0 / 60.0);
    ASSERT_TRUE(root.ui_host.root_element.has_value());
    // Looked up again in every step, so that no pointer into the element tree is held across a
    // frame.
    const vesk_ui::Element* pill = find_named(*root.ui_host.root_element, "indicator.pill");
    ASSERT_NE(pill, nullptr) << step.text;
    EXPECT_EQ(text_of(*find_named(*pill, "indicator.text")), step.text);
    EXPECT_EQ(pill->style.opacity(), std::optional<float>(step.opacity)) << step.text;
    // The meter has to be gone from the tree, not merely hidden, once listening ends.
    EXPECT_EQ(find_named(*pill, "indicator.meter") != nullptr, step.meter) << step.text;
  }
}

}  // namespace
}  // namespace murmel_main
