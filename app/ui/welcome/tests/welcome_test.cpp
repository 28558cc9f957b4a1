/*
 * Drives the welcome flow as a user would: the tests edit a shared state signal, mount the flow at
 * a chosen step, then read the texts on screen and press elements by name. After an edit to a
 * mounted view, the tests run a frame before reading, so that the regions depending on the state
 * can be rebuilt. What the flow sends to the service is read back from the other end of the
 * fixture's channel. The pure helpers behind the status line are also checked directly, without a
 * view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "app/ui/welcome/welcome.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::welcome {
namespace {

using state::MicCheck;
using state::UiState;
using widgets::testing::MountedView;
using widgets::testing::texts_of;

// Compares whole texts, so looking for "Allow" does not match "Allowed", and a sentence split over
// two elements would not be found.
bool shows(const MountedView& view, const std::string& text) {
  const std::vector<std::string> texts = texts_of(view.tree());
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The order of the members matters: `handle` is initialised from `channel.first`, and members are
// initialised in the order they are declared, so `channel` has to stay above it.
class WelcomeTest : public ::testing::Test {
 protected:
  std::pair<ServiceSender, ServiceInbox> channel = service_inbox();
  UiHandle handle{channel.first, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  vesk_ui::Signal<UiState> ui_state{UiState{}};

  // The view shares `ui_state` with the fixture, so a later `change` reaches a view that is
  // already mounted.
  MountedView mount(std::size_t start_step = 0) {
    return MountedView(view::LIGHT_PALETTE, Welcome(view::WelcomeViewContext{handle, ui_state, start_step, view::LIGHT_PALETTE, 0}),
                       560.0f, 440.0f);
  }
  // Edits a copy and sets it whole, so a view never sees a half-made edit. Call `frame()` on a
  // mounted view before reading what the edit changed.
  void change(const std::function<void(UiState&)>& edit) {
    UiState shown = ui_state.get_untracked();
    edit(shown);
    ui_state.set(shown);
  }
  // Empties the inbox while counting, so a second call reports only what was sent since the first.
  // Events of other kinds are dropped uncounted.
  int finishes() {
    int count = 0;
    while (auto event = channel.second.try_recv()) count += std::holds_alternative<ServiceEvent::FinishWelcome>(event->kind) ? 1 : 0;
    return count;
  }
};

TEST(WelcomeStatus, FollowsThePhaseAndTheNewestDictation) {
  UiState shown;
  EXPECT_EQ(try_status(shown, 0, 0), "");
  shown.phase = state::OverlayPhase::Listening;
  EXPECT_EQ(try_status(shown, 0, 0), "Listening…");
  shown.phase = state::OverlayPhase::Hidden;
  shown.history.resize(1);
  shown.history[0].id = 7;
  // The item's id is 7 and the comparison is strict, so 7 > 7 fails and the status stays empty;
  // the baseline 6 used below lets the same item count.
  EXPECT_EQ(try_status(shown, 7, 0), "") << "nothing newer than the baseline";
  EXPECT_FALSE(tried_since(shown, 7));
  // The item has no `total_ms` yet, which selects the plain word instead of a time.
  EXPECT_EQ(try_status(shown, 6, 0), "Done");
  shown.history[0].total_ms = 850;
  EXPECT_EQ(try_status(shown, 6, 0), "850 ms");
  EXPECT_TRUE(tried_since(shown, 6));
}

TEST_F(WelcomeTest, PermissionsStepTicksItselfAndContinuesOnceAllAreAllowed) {
  change([](UiState& s) { s.permissions = {true, false, MicCheck::Working}; });
  MountedView view = mount();
  EXPECT_TRUE(shows(view, "Each step ticks itself once allowed."));
  EXPECT_FALSE(view.has("welcome.continue"));
  EXPECT_TRUE(view.has("welcome.later"));
  const std::vector<std::string> before = texts_of(view.tree());
  // Input monitoring is the one permission still missing, so one row offers the button.
  EXPECT_EQ(std::count(before.begin(), before.end(), "Allow"), 1);

  change([](UiState& s) { s.permissions.input_monitoring = true; });
  view.frame();
  const std::vector<std::string> after = texts_of(view.tree());
  EXPECT_EQ(std::count(after.begin(), after.end(), "Allowed"), 3);
  EXPECT_TRUE(view.has("welcome.continue"));
  EXPECT_FALSE(shows(view, "Each step ticks itself once allowed."));

  // Later sends the event without changing the step, which is why Continue can still be pressed on
  // the same view.
  view.press("welcome.later");
  EXPECT_EQ(finishes(), 1);
  view.press("welcome.continue");
  EXPECT_TRUE(shows(view, "Sign in to continue."));
}

TEST_F(WelcomeTest, SignInStepShowsTheAccountRowsUntilSignedIn) {
  MountedView view = mount(1);
  EXPECT_TRUE(shows(view, "Not signed in"));
  EXPECT_TRUE(shows(view, "Sign in to continue."));
  change([](UiState& s) { s.account.status = state::SignedIn{}; });
  view.frame();
  EXPECT_TRUE(shows(view, "Signed in"));
  // Once signed in, this step builds its own single row in place of the account page's rows.
  EXPECT_FALSE(shows(view, "Sign out"));
  view.press("welcome.continue");
  EXPECT_TRUE(view.has("welcome.try"));
}

TEST_F(WelcomeTest, TryStepCountsOnlyDictationsAfterItWasBuiltAndSummaryShowsShortcuts) {
  // The item has to be in the history before the mount: the step takes id 4 as its baseline while
  // it is being built.
  change([](UiState& s) {
    s.history.resize(1);
    s.history[0].id = 4;
  });
  MountedView view = mount(2);
  // The status element is present from the start with an empty text, hence one empty string and
  // not an empty list.
  EXPECT_EQ(texts_of(view.element("welcome.status")), (std::vector<std::string>{""}));
  change([](UiState& s) {
    // New items go to the front, because the flow reads the front of the history as the newest.
    // Here id 5 is above the baseline 4, so its 850 ms are shown.
    s.history.insert(s.history.begin(), murmel::HistoryItem{});
    s.history[0].id = 5;
    s.history[0].total_ms = 850;
  });
  view.frame();
  EXPECT_EQ(texts_of(view.element("welcome.status")), (std::vector<std::string>{"850 ms"}));

  // No frame is needed after this edit, since the press builds the summary from the state as it is
  // then. A mode without chords keeps its row.
  change([](UiState& s) { s.settings.shortcuts.ask.clear(); });
  view.press("welcome.continue");
  EXPECT_TRUE(shows(view, "You're ready"));
  EXPECT_TRUE(shows(view, "Ask"));
  view.press("welcome.done");
  EXPECT_EQ(finishes(), 1);
}

// X11 never delivers Fn: the steps that tell a user which chord to hold name only the chords the
// listener took, and say where to set one when a mode has none.
TEST_F(WelcomeTest, TheShortcutStepsNameOnlyChordsTheListenerTookAndSayWhereToSetOne) {
  using murmel::NamedKey;
  using Keys = std::vector<std::vector<murmel::ShortcutKey>>;
  const std::string none = "No working shortcut";
  const std::string where = "Choose one on the Shortcuts page of Settings.";
  struct Case {
    const char* name;
    // Empty optional: no answer from the listener yet, so a mode's first chord is presumed to
    // work. Empty list: the listener answered and took none.
    std::optional<Keys> taken;
    std::vector<std::string> summary;  // the card's texts and what follows it, in order
    std::vector<std::string> try_card;
  };
  // In the last case Right Ctrl is not among the taken chords, so Dictate falls through to its
  // second chord, shown as Right Alt. Ask has no chords in any case, so the summary always ends
  // with the hint, while the try card, which lists Dictate alone, has it only when Dictate has
  // nothing.
  const std::vector<Case> cases = {
      {"before the listener's first pass", std::nullopt,
       {"Dictate", "Right Ctrl", "Translate", "Fn", "Shift", "Ask", none, where},
       {"Dictate", "Right Ctrl"}},
      {"every chord refused", Keys{}, {"Dictate", none, "Translate", none, "Ask", none, where}, {"Dictate", none, where}},
      {"the second dictate chord taken", Keys{{NamedKey::Fn, NamedKey::LeftShift}, {NamedKey::RightOption}},
       {"Dictate", "Right Alt", "Translate", "Fn", "Shift", "Ask", none, where},
       {"Dictate", "Right Alt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    change([&](UiState& s) {
      s.settings.shortcuts.dictate = {murmel::Shortcut{{NamedKey::RightControl}}, murmel::Shortcut{{NamedKey::RightOption}}};
      s.settings.shortcuts.translate = {murmel::Shortcut{{NamedKey::Fn, NamedKey::LeftShift}}};
      s.settings.shortcuts.ask.clear();
      s.registered_shortcut_keys = c.taken;
    });
    // Both views are mounted anew for each case, so they are built from the state just set.
    MountedView summary = mount(3);
    EXPECT_EQ(texts_of(summary.element("welcome.shortcuts")), c.summary);
    MountedView trying = mount(2);
    EXPECT_EQ(texts_of(trying.element("welcome.try-shortcut")), c.try_card);
  }

  // A later pass that takes a chord shows it on the step already open, and the hint goes.
  change([](UiState& s) { s.registered_shortcut_keys = Keys{}; });
  MountedView view = mount(2);
  EXPECT_TRUE(shows(view, where));
  change([](UiState& s) { s.registered_shortcut_keys = Keys{{NamedKey::RightOption}}; });
  view.frame();
  EXPECT_EQ(texts_of(view.element("welcome.try-shortcut")), (std::vector<std::string>{"Dictate", "Right Alt"}));
  EXPECT_FALSE(shows(view, where));
}

// Without a menu-bar item closing the window quits: the last step says so, and how to start again.
TEST_F(WelcomeTest, TheLastStepSaysWhereMurmelRunsWithAndWithoutAMenuBarItem) {
  const std::string in_menu_bar = "Murmel lives in the menu bar. Hold a shortcut in any app.";
  const std::string keeps = "Closing this window keeps Murmel in the menu bar.";
  const std::string in_window = "Murmel runs while this window is open. Hold a shortcut in any app.";
  const std::string quits = "Closing this window quits Murmel. Start it again from your desktop's menu or by running murmel.";
  MountedView with_item = mount(3);
  EXPECT_TRUE(shows(with_item, in_menu_bar));
  EXPECT_TRUE(shows(with_item, keeps));
  EXPECT_FALSE(shows(with_item, in_window));

  change([](UiState& s) { s.no_menu_bar_item = "no menu-bar item: no watcher"; });
  with_item.frame();
  EXPECT_TRUE(shows(with_item, quits)) << "the step already open follows";
  // The step's heading is worked out once, when the step is built, so its other wording takes a
  // second mount; the closing text follows on the open step.
  MountedView without_item = mount(3);
  EXPECT_TRUE(shows(without_item, in_window));
  EXPECT_TRUE(shows(without_item, quits));
  EXPECT_FALSE(shows(without_item, in_menu_bar));
  EXPECT_FALSE(shows(without_item, keeps));
}

TEST_F(WelcomeTest, AnyOtherStepKeyIsTheSummary) {
  const view::WelcomeViewContext context{handle, ui_state, 0, view::LIGHT_PALETTE, 0};
  const vesk_ui::Signal<std::size_t> step{std::size_t{0}};
  // "3" is the summary's own key; "7" and the empty key match no step and must end there too.
  for (const char* key : {"3", "7", ""}) {
    const std::vector<std::string> texts = texts_of(welcome_view(key, context, step));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "You're ready"), texts.end()) << key;
  }
}

}  // namespace
}  // namespace murmel_app::ui::welcome
