/*
 * Checks how the main window picks its palette and its face. The first test calls the palette and
 * key functions directly; the others mount the window in a MountedView, change a Signal or the
 * shared state, run a frame and look at the resulting elements. The sidebar's background serves as
 * the probe for the palette in use. A change shows up after `view.frame()`, so each step publishes
 * first, then runs the frame, then compares.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "app/ui/main_window/colour_scheme_follow.h"
#include "app/ui/main_window/main_window.h"
#include "app/ui/settings/settings_body.h"
#include "app/ui/settings/tests/state_rig.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::settings {
namespace {

using murmel::Appearance;
using state::UiState;
using widgets::testing::fixed_colour;
using widgets::testing::MountedView;

TEST(MainWindowPalette, FollowsTheSettingAndTheSystem) {
  struct Case {
    Appearance appearance;
    bool system_dark;
    bool dark_palette;
    float sunken_alpha;
  };
  // The sunken surface is opaque when the setting overrules the desktop and 0.3 when both agree:
  // Dark on a light desktop gives 1.0, Dark on a dark desktop 0.3. System agrees by definition, so
  // it gives 0.3 both times.
  for (const Case& c : {Case{Appearance::System, false, false, 0.3f}, Case{Appearance::System, true, true, 0.3f},
                        Case{Appearance::Dark, false, true, 1.0f}, Case{Appearance::Dark, true, true, 0.3f},
                        Case{Appearance::Light, true, false, 1.0f}, Case{Appearance::Light, false, false, 0.3f}}) {
    const view::WindowPalette palette = choose_palette(c.appearance, c.system_dark);
    const view::WindowPalette& base = c.dark_palette ? view::DARK_PALETTE : view::LIGHT_PALETTE;
    EXPECT_EQ(palette.dark, base.dark) << int(c.appearance) << c.system_dark;
    EXPECT_EQ(palette.surface_sunken.r, base.surface_sunken.r);
    EXPECT_EQ(palette.surface_sunken.a, c.sunken_alpha) << int(c.appearance) << c.system_dark;
    EXPECT_EQ(palette.background, base.background);
  }
  EXPECT_TRUE(system_prefers_dark("dark"));
  // The match is exact: another case or a trailing space does not count as dark.
  for (const char* text : {"light", "no_preference", "", "Dark", "dark "}) EXPECT_FALSE(system_prefers_dark(text)) << text;

  UiState first;
  first.settings.interface_language = murmel::InterfaceLanguage::EnGb;
  first.welcome = true;
  // The window's body is keyed by language, appearance, the flag passed in and the welcome state,
  // so the last two fields read false and true here.
  EXPECT_EQ(body_key(first, false), "en-GB:system:false:true");
}

class MainWindowTest : public ::testing::Test, public testing::StateRig {
 protected:
  // Takes the place of the followed desktop text; a test sets it directly to play a desktop
  // change.
  vesk_ui::Signal<std::string> colour_scheme{std::string("no_preference")};

  view::Colour sidebar_colour(const MountedView& view) { return fixed_colour(view.element("sidebar").style.background()); }
};

TEST_F(MainWindowTest, TheSystemTurningDarkRebuildsTheBodyInTheDarkPalette) {
  MountedView view(view::LIGHT_PALETTE, main_window(handle, ui_state, colour_scheme), 720.0f, 520.0f);
  EXPECT_EQ(sidebar_colour(view), choose_palette(Appearance::System, false).surface_sunken);
  view::Colour light = view::LIGHT_PALETTE.surface_sunken;
  light.a = 0.3f;
  EXPECT_EQ(sidebar_colour(view), light);

  colour_scheme.set("dark");
  view.frame();
  view::Colour dark = view::DARK_PALETTE.surface_sunken;
  dark.a = 0.3f;
  EXPECT_EQ(sidebar_colour(view), dark);

  // The desktop text is still "dark" here, so the light setting now overrules it and the sidebar
  // turns opaque.
  publish([](UiState& s) { s.settings.appearance = Appearance::Light; });
  view.frame();
  light.a = 1.0f;
  EXPECT_EQ(sidebar_colour(view), light);
}

// The source reports from a thread of its own; the window takes the change up only at its next
// frame, on the thread that runs the frames.
TEST_F(MainWindowTest, ADesktopChangeReachesTheOpenWindowAtItsNextFrame) {
  auto source = std::make_shared<InProcessColourSchemeSource>();
  source->set("light");
  vesk_ui::Signal<std::uint64_t> frames(std::uint64_t{0});
  // Moving `frames` is what lets the followed Signal take up a new text, so the test decides when
  // the window notices.
  const vesk_ui::Signal<std::string> followed = follow_colour_scheme(frames, source);
  MountedView view(view::LIGHT_PALETTE, main_window(handle, ui_state, followed), 720.0f, 520.0f);
  view::Colour light = view::LIGHT_PALETTE.surface_sunken;
  light.a = 0.3f;
  EXPECT_EQ(sidebar_colour(view), light);

  // Joining first makes sure the source already holds "dark", so the light colour checked next
  // comes from the waiting frame and not from a slow thread.
  std::thread desktop([&source] { source->set("dark"); });
  desktop.join();
  view.frame();
  EXPECT_EQ(sidebar_colour(view), light) << "nothing changes before the window's own frame";
  EXPECT_EQ(followed.get_untracked(), "light");

  frames.set(1);
  view.frame();
  view::Colour dark = view::DARK_PALETTE.surface_sunken;
  dark.a = 0.3f;
  EXPECT_EQ(sidebar_colour(view), dark);

  // A frame with no change keeps the text, and the Signal keeps its source.
  std::weak_ptr<InProcessColourSchemeSource> kept = source;
  // Drops the test's own reference; the weak pointer can then stay alive only through what the
  // followed Signal holds.
  source.reset();
  frames.set(2);
  view.frame();
  EXPECT_EQ(followed.get_untracked(), "dark");
  EXPECT_FALSE(kept.expired());
}

TEST_F(MainWindowTest, WelcomeSwapsTheFaceAndTheWindowSize) {
  std::vector<std::pair<int, int>> sizes;
  // Records each requested size in place of resizing a real window.
  handle.resize_main_window.replace([&](std::int32_t width, std::int32_t height) { sizes.emplace_back(width, height); });
  MountedView view(view::LIGHT_PALETTE, main_window(handle, ui_state, colour_scheme), 720.0f, 520.0f);
  EXPECT_TRUE(view.has("settings.body"));
  EXPECT_FALSE(view.has("Welcome"));

  publish([](UiState& s) { s.welcome = true; });
  view.frame();
  EXPECT_FALSE(view.has("settings.body"));
  EXPECT_TRUE(view.has("welcome.permissions"));
  EXPECT_TRUE(view.has("permission.request")) << "the first missing permission offers its button";

  publish([](UiState& s) { s.welcome = false; });
  view.frame();
  EXPECT_TRUE(view.has("settings.body"));
  // Three requests in order: the settings size at mounting, the smaller welcome size, and the
  // settings size again.
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{720, 520}, {560, 440}, {720, 520}}));
}

}  // namespace
}  // namespace murmel_app::ui::settings
