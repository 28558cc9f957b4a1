// The pages drawn on the CPU raster and compared with stored images (MURMEL_UPDATE_IMAGES=1
// stores new ones after a deliberate change of the look).
#include <gtest/gtest.h>

#include <string>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "app/ui/settings/account_page.h"
#include "app/ui/settings/dictionary_page.h"
#include "app/ui/settings/history_page.h"
#include "app/ui/settings/insights_page.h"
#include "app/ui/settings/settings_edits.h"
#include "app/ui/settings/shortcuts_page.h"
#include "app/ui/welcome/welcome.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::settings {
namespace {

using state::UiState;
using widgets::testing::expect_matches_stored_image;
using widgets::testing::MountedView;

// Ten hours into day 20'815 of the epoch, handed to the pages in place of a clock. With the real
// time, whatever a page derives from "now" would change from run to run and the stored images
// would stop matching.
constexpr std::int64_t RENDER_TIME_MS = 20'815LL * murmel::kDayMs + 10 * 3'600'000LL;

// Builds one state shared by the four pictures of the first test. The optional fields are set on
// some history items and left out on others, so the history picture covers both forms of a row.
UiState sample_state() {
  UiState shown;
  shown.permissions = {true, false, state::MicCheck::Working};
  shown.account.status = state::SignedIn{};
  shown.account.deletion = state::DeletionPrompt::Confirm;
  // The loop below indexes this array up to 2, so a new text needs a higher bound as well. The
  // last text is nothing but white space and belongs to the failed, retryable item.
  const char* texts[] = {"Meeting notes for Tuesday", "Reply to the landlord", " \n "};
  for (std::int64_t index = 0; index < 3; ++index) {
    murmel::HistoryItem item;
    item.id = 3 - index;
    // The items run from newest to oldest, two days apart. With "now" at 10:00 UTC, index 0 starts
    // at 09:58:30 the same day, index 1 at that time two days earlier and index 2 four days
    // earlier.
    item.started_at_ms = RENDER_TIME_MS - index * 2 * murmel::kDayMs - 90'000;
    item.text = texts[index];
    item.status = index == 2 ? "failed" : "inserted";
    item.app_id = index == 1 ? std::optional<std::string>("org.gnome.TextEditor") : std::nullopt;
    item.total_ms = index == 0 ? std::optional<std::int64_t>(640) : std::nullopt;
    item.retryable = index == 2;
    shown.history.push_back(item);
  }
  // The totals are set by hand and are not sums over the history: 311 done against three items
  // listed.
  shown.totals.total_units = 12'480;
  shown.totals.minutes_saved = 214;
  shown.totals.words_per_minute = 148;
  shown.totals.latency_p50_ms = 420;
  shown.totals.done_count = 311;
  shown.totals.streak_days = 3;
  shown.week.week_units = 5'210;
  shown.week.week_minutes_saved = 96;
  shown.week.week_change_percent = 12;
  return shown;
}

TEST(RenderedPagesTest, WelcomeAccountHistoryAndInsightsDrawAsStored) {
  // Stays a local of the whole test so that the inbox, the far end of the handle's sender,
  // outlives the views mounted below.
  std::pair<ServiceSender, ServiceInbox> channel = service_inbox();
  const UiHandle handle{channel.first, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  const UiState shown = sample_state();
  const vesk_ui::Signal<UiState> ui_state{shown};
  const view::WindowPalette& palette = view::LIGHT_PALETTE;
  // The edits are seeded from the same settings as the state, so the pages start with no unsaved
  // difference between the two.
  const PageContext context{handle, ui_state, palette, 0, seed_settings_edits(shown.settings)};
  {
    MountedView view(palette, welcome::Welcome(view::WelcomeViewContext{handle, ui_state, 0, palette, 0}), 560.0f, 440.0f);
    expect_matches_stored_image(view.render(), "welcome_permissions.png");
  }
  {
    MountedView view(palette, widgets::section_card(std::nullopt, account_page(shown.account, 0, palette, handle), palette),
                     480.0f, 420.0f);
    expect_matches_stored_image(view.render(), "account_confirmation.png");
  }
  {
    // The history and insights pages take the time as a callable, which is where the fixed time
    // comes in.
    MountedView view(palette, history_page(context, [] { return RENDER_TIME_MS; }), 540.0f, 400.0f);
    expect_matches_stored_image(view.render(), "history_page.png");
  }
  {
    MountedView view(palette, insights_page(context, [] { return RENDER_TIME_MS; }), 540.0f, 820.0f);
    expect_matches_stored_image(view.render(), "insights_page.png");
  }
}

TEST(RenderedPagesTest, DictionaryAndShortcutsDrawAsStored) {
  std::pair<ServiceSender, ServiceInbox> channel = service_inbox();
  const UiHandle handle{channel.first, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  UiState shown;
  // The entries differ in source and carry one, two and no strings in their second member, so the
  // picture covers an empty list too.
  shown.settings.vocabulary = {
      murmel::VocabEntry{"Kubernetes", {"cube ernie tees"}, std::nullopt, murmel::VocabSource::Context, 0, 0.6f, std::nullopt},
      murmel::VocabEntry{"Acme", {"ak me", "acme"}, std::nullopt, murmel::VocabSource::Manual, 0, 1.0f, std::nullopt},
      murmel::VocabEntry{"Murmel", {}, std::nullopt, murmel::VocabSource::LearnedFromEdit, 0, 1.0f, std::nullopt},
  };
  // The second chord is one the listener cannot take, so its key caps are dimmed.
  shown.settings.shortcuts.dictate = {
      murmel::Shortcut{{murmel::NamedKey::RightControl}, murmel::Trigger::Hold},
      murmel::Shortcut{{murmel::CharKey{U'a'}, murmel::CharKey{U'b'}}, murmel::Trigger::Toggle},
  };
  // Names the refused chord by its keys, "a b". The state has to be complete here, because the
  // signal and the edits are built from it next.
  shown.shortcut_problems = {"a b cannot be held"};
  const vesk_ui::Signal<UiState> ui_state{shown};
  const view::WindowPalette& palette = view::LIGHT_PALETTE;
  const PageContext context{handle, ui_state, palette, 0, seed_settings_edits(shown.settings)};
  {
    MountedView view(palette, dictionary_page(context), 560.0f, 520.0f);
    expect_matches_stored_image(view.render(), "dictionary_page.png");
  }
  {
    MountedView view(palette, shortcuts_page(context), 560.0f, 520.0f);
    expect_matches_stored_image(view.render(), "shortcuts_page.png");
  }
}

}  // namespace
}  // namespace murmel_app::ui::settings
