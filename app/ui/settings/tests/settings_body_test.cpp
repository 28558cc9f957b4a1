/*
 * Mounts the settings body and drives it as the running window would: a test changes the shared
 * state, the change reaches the window's signal, a frame redraws, and the service events are read
 * from the other end of the channel. A press works the other way round, changing the shared state
 * or an edit first. Since no service runs behind the channel, a test plays its answers by
 * publishing them itself. The remaining tests cover the page ids, the window size rule, keyboard
 * access and the stored images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "app/ui/settings/settings_body.h"
#include "app/ui/settings/tests/state_rig.h"
#include "app/ui/widgets/tests/view_fixture.h"
#include "framework/ui/input/key_routing.h"

namespace murmel_app::ui::settings {
namespace {

using state::UiState;
using vesk_ui::Element;
using widgets::testing::MountedView;
using widgets::testing::has_text;
using widgets::testing::texts_of;

// The settings body mounted without a window over a shared state whose snapshots the test copies
// into the window's Signal, as the window's system does once the revision moved.
class SettingsBodyTest : public ::testing::Test, public testing::StateRig {
 protected:
  // Builds the body from the snapshot the signal holds at the time of the call, so a test
  // publishes its starting state before calling this.
  Element body() { return settings_body(handle, ui_state, view::LIGHT_PALETTE, 0, ui_state.get_untracked()); }


  // What the body asked of the service since the last look at the channel, with the saves in the
  // order they were sent.
  struct Sent {
    int refreshes = 0;
    std::vector<murmel::Settings> saves;
  };
  // Empties the channel, so each call reports what came in after the call before it. Events of
  // other kinds are taken out and dropped. A test that wants to count from zero calls this once
  // first.
  Sent sent() {
    Sent result;
    while (auto event = channel.second.try_recv()) {
      if (std::holds_alternative<ServiceEvent::RefreshMicrophones>(event->kind)) ++result.refreshes;
      if (auto* save = std::get_if<ServiceEvent::SaveSettings>(&event->kind)) result.saves.push_back(save->settings);
    }
    return result;
  }

  // Gives one flag per page in the order of SETTINGS_PAGES, read from the accessibility state. An
  // item that sets no selected state counts as not selected, and so does one that sets it to
  // false.
  static std::vector<bool> selected_items(const MountedView& view) {
    std::vector<bool> selected;
    for (const SettingsPage& page : SETTINGS_PAGES) {
      const Element& item = view.element("sidebar." + std::string(page.id));
      selected.push_back(item.style.a11y_state().selected.value_or(false));
    }
    return selected;
  }
};

TEST(SettingsPages, PageIdsFollowThePageByteAndUnknownIdsAreGeneral) {
  const vesk_ui::Signal<UiState> ui_state{UiState{}};
  const vesk_ui::Signal<std::string> page_id = page_id_signal(ui_state);
  // Runs two steps past the seven pages: bytes 7 and 8 have no page and must give "General" and
  // index 0, while byte 6 gives the last page and index 6.
  for (std::uint8_t page = 0; page < 9; ++page) {
    UiState shown;
    shown.page = page;
    ui_state.set(shown);
    EXPECT_EQ(page_id.get_untracked(), page < 7 ? SETTINGS_PAGES[page].id : "General") << int(page);
    EXPECT_EQ(settings_page_index(page_id.get_untracked()), page < 7 ? page : 0U);
  }
  // An id that differs from a page's id in its case ends at index 0, which is also where unknown
  // ids end, so the lookup reports no error.
  EXPECT_EQ(settings_page_index("general"), 0U);
  EXPECT_EQ(settings_page_index("Account"), 6U);
  // The argument is the welcome flag of the state; the size rule test below gets the same two
  // sizes by switching that flag.
  EXPECT_EQ(main_window_size_for(true), (WindowSize{560, 440}));
  EXPECT_EQ(main_window_size_for(false), (WindowSize{720, 520}));
}

TEST_F(SettingsBodyTest, TheSidebarMarksOnlyTheCurrentPageAndAnUnknownPageShowsGeneral) {
  // Published before the body is built, so the fallback is tested on the first drawing and not on
  // a later change.
  publish([](UiState& s) { s.page = 42; });
  MountedView view(view::LIGHT_PALETTE, body(), 720.0f, 520.0f);
  EXPECT_TRUE(view.has("dictation-guide")) << "the General page is shown";
  EXPECT_EQ(selected_items(view), (std::vector<bool>{true, false, false, false, false, false, false}));
  for (const SettingsPage& page : SETTINGS_PAGES) {
    const Element& item = view.element("sidebar." + std::string(page.id));
    EXPECT_EQ(item.style.role(), 37) << page.id;
    EXPECT_EQ(texts_of(item), std::vector<std::string>{std::string(page.id)});
  }
  EXPECT_EQ(view.node("sidebar").width(), 180.0f);

  // The view stays mounted, so this checks that the sidebar and the page both follow a change of
  // the state, not just a fresh build.
  publish([](UiState& s) { s.page = 6; });
  view.frame();
  EXPECT_EQ(selected_items(view), (std::vector<bool>{false, false, false, false, false, false, true}));
  EXPECT_TRUE(view.has("tidy-up"));
  EXPECT_FALSE(view.has("dictation-guide"));
}

TEST_F(SettingsBodyTest, TheGeneralPageAsksForMicrophonesOncePerVisitAndTheSamePageChangesNothing) {
  MountedView view(view::LIGHT_PALETTE, body(), 720.0f, 520.0f);
  // Mounting counts as the first visit. Reading the channel here also empties it, so the next
  // count starts from zero.
  EXPECT_EQ(sent().refreshes, 1);

  // The revision tells whether the shared state was touched at all, which a comparison of the page
  // number alone would not.
  const std::uint64_t revision = shared->revision();
  view.press("sidebar.General");
  EXPECT_EQ(shared->revision(), revision) << "choosing the page already shown changes nothing";
  // A press changes the shared state but not the signal, so the test copies the snapshot over by
  // hand before the frame. Without this step the view would go on drawing the old page.
  ui_state.set(shared->snapshot());
  view.frame();
  EXPECT_EQ(sent().refreshes, 0);

  view.press("sidebar.Shortcuts");
  ui_state.set(shared->snapshot());
  view.frame();
  EXPECT_FALSE(view.has("dictation-guide"));
  // Leaving and coming back is a new visit, so a second request is due: one from mounting, none
  // for the repeated choice, one now.
  view.press("sidebar.General");
  ui_state.set(shared->snapshot());
  view.frame();
  EXPECT_TRUE(view.has("dictation-guide"));
  EXPECT_EQ(sent().refreshes, 1);
}

TEST_F(SettingsBodyTest, ASwitchPressedOnThePageIsSavedOnceByTheWatch) {
  // Starts with the switch off, so that the one press has a known direction, from false to true.
  publish([](UiState& s) { s.settings.launch_at_login = false; });
  const murmel::Settings before = shared->snapshot().settings;
  MountedView view(view::LIGHT_PALETTE, body(), 720.0f, 520.0f);
  // Also removes the microphone request that mounting the General page sent.
  EXPECT_TRUE(sent().saves.empty()) << "an untouched window saves nothing";

  view.press("launch-at-login");
  view.frame();
  const std::vector<murmel::Settings> saves = sent().saves;
  ASSERT_EQ(saves.size(), 1U);
  // Compares the whole record and not just the one field, so a save that changed another setting
  // on the way would fail here.
  murmel::Settings expected = before;
  expected.launch_at_login = true;
  EXPECT_EQ(saves[0], expected);
}

TEST_F(SettingsBodyTest, WithoutAMenuBarItemTheGeneralPageLeadsWithWhyAndSaysThatClosingQuits) {
  // An unrelated notice is in place from the start, to show later that the list loses the menu-bar
  // notice and nothing else.
  publish([](UiState& s) { s.notices = {"an earlier notice"}; });
  MountedView view(view::LIGHT_PALETTE, body(), 720.0f, 520.0f);
  EXPECT_FALSE(view.has("general.menu-bar-notice"));
  EXPECT_TRUE(has_text(texts_of(view.element("general.quit")), "Closing this window keeps Murmel in the menu bar."));

  const std::string notice = "no menu-bar item: no StatusNotifierWatcher on the session bus";
  publish([&](UiState& s) {
    // The same text goes into the list of notices and into its own field. The page has to
    // recognise the duplicate and leave it out of the list, because it already stands at the top.
    s.notices.insert(s.notices.begin(), notice);
    s.no_menu_bar_item = notice;
  });
  view.frame();
  ASSERT_TRUE(view.has("general.menu-bar-notice"));
  EXPECT_TRUE(has_text(texts_of(view.element("general.menu-bar-notice")), notice));
  // Above everything else on the page, in view when it opens.
  EXPECT_LT(view.node("general.menu-bar-notice").y1, view.node("dictation-guide").y0);
  // The window is 520 points high, so a notice ending above that is visible without scrolling.
  EXPECT_LT(view.node("general.menu-bar-notice").y1, 520.0f);
  const std::vector<std::string> listed = texts_of(view.element("general.notices"));
  EXPECT_EQ(std::count(listed.begin(), listed.end(), notice), 0) << "shown once, at the top";
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "an earlier notice"), 1);
  EXPECT_TRUE(has_text(texts_of(view.element("general.quit")),
                       "Closing this window quits Murmel. Start it again from your desktop's menu or by running murmel."));
}

// The switch shows what the login item is: the service's answer is taken back even when it
// refused the press and nothing else changed, and taking it back saves nothing.
TEST_F(SettingsBodyTest, TheLaunchAtLoginSwitchTakesEachAnswerOfTheLoginItemBack) {
  // Reads what the switch shows, not the stored setting, since the two differ between a press and
  // the service's answer.
  const auto switch_on = [](const MountedView& view) {
    return view.element("launch-at-login").style.a11y_state().checked == vesk_ui::CheckedState::True;
  };
  publish([](UiState& s) { s.settings.launch_at_login = false; });
  MountedView view(view::LIGHT_PALETTE, body(), 720.0f, 520.0f);
  EXPECT_FALSE(switch_on(view));

  const std::string problem = "launch at login: launch_at_login: OS call failed: Permission denied";
  // The second round is the telling one: the login item and the problem already hold the values
  // published again, and the stored setting is still false. Just the answer count moves, from 1 to
  // 2 if it began at 0, and that alone must bring the switch back.
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    view.press("launch-at-login");
    view.frame();
    EXPECT_TRUE(switch_on(view));
    // Drains the press's own save, so that the check at the end of the round sees what taking the
    // answer back caused.
    ASSERT_EQ(sent().saves.size(), 1U);
    // Refused: the same settings as before, the problem and one more answer.
    publish([&](UiState& s) {
      s.login_item = "Disabled";
      s.login_item_problem = problem;
      ++s.login_item_answers;
    });
    view.frame();
    EXPECT_FALSE(switch_on(view));
    EXPECT_TRUE(has_text(texts_of(view.element("general.launch-at-login")), problem));
    // The record sent last has the switch on. Turning the edit off without bringing that record in
    // line would look like a new change to the watch and send another save.
    EXPECT_TRUE(sent().saves.empty());
  }

  // An answer that starts the app at login, such as a first run's registration, turns it on.
  publish([](UiState& s) {
    s.settings.launch_at_login = true;
    s.login_item = "Enabled";
    // Clearing the problem together with the answer lets the test see that the old message goes
    // away too.
    s.login_item_problem.reset();
    ++s.login_item_answers;
  });
  view.frame();
  EXPECT_TRUE(switch_on(view));
  EXPECT_FALSE(has_text(texts_of(view.element("general.launch-at-login")), problem));
  EXPECT_TRUE(sent().saves.empty());
}

// Every element a pointer can press, on every page, is a tab stop or a focusable kind, and Enter
// and Space press it; the sidebar's tabs are one roving group whose tab stop is the page shown.
TEST_F(SettingsBodyTest, TheKeyboardReachesAndPressesWhatThePointerCanPressOnEveryPage) {
  publish([](UiState& s) { s.permissions = {false, true, state::MicCheck::Working}; });
  for (std::uint8_t page = 0; page < SETTINGS_PAGES.size(); ++page) {
    publish([page](UiState& s) { s.page = page; });
    // Each page gets a fresh mount, so the elements collected come from one page and the sidebar
    // around it.
    MountedView view(view::LIGHT_PALETTE, body(), 720.0f, 520.0f);
    // These pointers lead into the view's tree, so no frame or press may come between the walk and
    // the checks that use them.
    std::vector<const Element*> pressable;
    // The lambda receives itself as an argument because it cannot name itself while its type is
    // still being deduced; the written return type allows the recursive call.
    const auto walk = [&pressable](const auto& self, const Element& element) -> void {
      if (element.handlers().press) pressable.push_back(&element);
      for (const Element& child : element.children) self(self, child);
    };
    walk(walk, view.tree());
    // Guards against an empty result: if the walk found nothing, the loop below would pass without
    // checking anything.
    EXPECT_GE(pressable.size(), SETTINGS_PAGES.size()) << SETTINGS_PAGES[page].id << ": the sidebar's tabs at least";
    for (const Element* element : pressable) {
      const auto& kind = element->kind.value;
      const bool focusable_kind = std::holds_alternative<vesk_ui::ElementKind::Switch>(kind) ||
                                  std::holds_alternative<vesk_ui::ElementKind::Button>(kind) ||
                                  std::holds_alternative<vesk_ui::ElementKind::Link>(kind);
      // A tab index of -1 passes too. The sidebar tabs that are not current have it, and they
      // belong to the roving group checked below.
      EXPECT_TRUE(element->style.focus().tab_index.has_value() || focusable_kind)
          << SETTINGS_PAGES[page].id << ": " << element->name_text() << " takes no focus";
      EXPECT_TRUE(vesk_ui::is_activatable(*element))
          << SETTINGS_PAGES[page].id << ": " << element->name_text() << " is not pressed by Enter or Space";
    }
    EXPECT_TRUE(view.element("sidebar").style.focus().roving.has_value());
    for (std::size_t index = 0; index < SETTINGS_PAGES.size(); ++index) {
      const Element& item = view.element("sidebar." + std::string(SETTINGS_PAGES[index].id));
      // With page 2 shown, index 2 has tab index 0 and the other six have -1, so Tab stops at the
      // sidebar once.
      EXPECT_EQ(item.style.focus().tab_index, index == page ? 0 : -1) << SETTINGS_PAGES[index].id;
    }
  }
}

TEST_F(SettingsBodyTest, TheSizeRuleAsksOnlyWhenTheSizeChanges) {
  std::vector<WindowSize> asked;
  // Put in place before mounting, because the first size is already asked for before any later
  // frame.
  handle.resize_main_window.replace([&](std::int32_t width, std::int32_t height) { asked.push_back({width, height}); });
  publish([](UiState& s) { s.welcome = true; });
  MountedView view(view::LIGHT_PALETTE, main_window_size(handle, ui_state));
  publish([](UiState& s) { s.welcome = false; });
  view.frame();
  // A change that leaves the welcome flag alone must not resize again, or each update of the state
  // would undo a size the user had chosen.
  publish([](UiState& s) { s.notices = {"something else changed"}; });
  view.frame();
  EXPECT_EQ(asked, (std::vector<WindowSize>{{560, 440}, {720, 520}}));
}

TEST_F(SettingsBodyTest, TheSignInPromptKeepsItsOwnPaddingAndStandsClearOfTheWindowsEdges) {
  publish([](UiState& s) { s.blocked = "Sign in to start dictating"; });
  MountedView view(view::LIGHT_PALETTE, body(), 720.0f, 520.0f);
  view.frame();
  const vesk_ui::LayoutNode& banner = view.node("sign-in-prompt");
  // The padding of 12 lies inside the banner and the gap of 24 outside it, so each is checked by
  // itself.
  EXPECT_EQ(view.element("sign-in-prompt").style.padding(), (vesk_ui::Edges{12.0f, 12.0f, 12.0f, 12.0f}));
  // The page side starts right of the 180-point sidebar and its 1-point divider.
  EXPECT_EQ(banner.x0, 181.0f + 24.0f);
  // Together with the left edge at 205 this puts the banner between 205 and 696.
  EXPECT_EQ(banner.x1, 720.0f - 24.0f);
  EXPECT_EQ(banner.y0, 24.0f);
}

// To store new images after a deliberate change of the look, run with MURMEL_UPDATE_IMAGES=1 and
// look at them.
TEST_F(SettingsBodyTest, TheGeneralPageDrawsAsStoredInBothPalettes) {
  publish([](UiState& s) {
    s.settings.launch_at_login = true;
    s.permissions = {false, true, state::MicCheck::Working};
    s.notices = {"Fn is not available"};
  });
  struct Case {
    const view::WindowPalette* palette;
    const char* file;
  };
  for (const Case& c : {Case{&view::LIGHT_PALETTE, "general_page_light.png"}, Case{&view::DARK_PALETTE, "general_page_dark.png"}}) {
    // Calls settings_body directly because the fixture's body() is fixed to the light palette.
    MountedView view(*c.palette, settings_body(handle, ui_state, *c.palette, 0, ui_state.get_untracked()), 720.0f, 520.0f);
    widgets::testing::expect_matches_stored_image(view.render(), c.file);
  }
}

}  // namespace
}  // namespace murmel_app::ui::settings
