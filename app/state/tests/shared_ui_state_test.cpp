#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/state/shared_ui_state.h"
#include "app/state/ui_changes.h"

namespace murmel_app::state {
namespace {

using Texts = std::vector<std::string>;

SharedUiState with_notices(Texts notices) {
  UiState initial;
  initial.notices = std::move(notices);
  return SharedUiState(std::move(initial));
}

Texts numbered(int from, int to) {
  Texts texts;
  for (int i = from; i <= to; ++i) texts.push_back("notice " + std::to_string(i));
  return texts;
}

TEST(Notices, PushKeepsNewestFirstWithoutRepeats) {
  struct Case {
    const char* name;
    Texts before;
    std::string pushed;
    Texts after;
    bool moves_revision;
  };
  Texts full = numbered(1, 20);
  Texts full_with_21 = numbered(1, 19);
  full_with_21.insert(full_with_21.begin(), "notice 21");
  Texts full_with_5_first = numbered(1, 19);
  full_with_5_first.erase(full_with_5_first.begin() + 4);
  full_with_5_first.insert(full_with_5_first.begin(), "notice 5");
  const Case cases[] = {
      {"an older copy moves to the front", {"B", "A", "C"}, "A", {"A", "B", "C"}, true},
      {"the newest again changes nothing", {"A", "B"}, "A", {"A", "B"}, false},
      {"a new text on an empty list", {}, "A", {"A"}, true},
      {"a 21st distinct notice drops the oldest", full, "notice 21", full_with_21, true},
      {"a repeat in a full list leaves 19", full, "notice 5", full_with_5_first, true},
  };
  for (const Case& c : cases) {
    SharedUiState shared = with_notices(c.before);
    push_notice(shared, c.pushed);
    EXPECT_EQ(shared.snapshot().notices, c.after) << c.name;
    EXPECT_EQ(shared.revision(), c.moves_revision ? 2u : 1u) << c.name;
  }
  EXPECT_EQ(full_with_5_first.size(), 19u);
}

// A run without windows learns of every notice from the log: each push is one line, also a repeat
// that leaves the list as it was, and nothing is written before a log is set or after it is taken away.
TEST(Notices, EveryPushReachesTheNoticeLogOnce) {
  SharedUiState shared;
  std::vector<std::string> logged;
  push_notice(shared, "before any log");
  shared.set_notice_log([&](std::string_view line) { logged.emplace_back(line); });
  push_notice(shared, "A");
  push_notice(shared, "A");
  push_notice(shared, "B");
  shared.set_notice_log(nullptr);
  push_notice(shared, "after the log");
  EXPECT_EQ(logged, (Texts{"notice: A", "notice: A", "notice: B"}));
  EXPECT_EQ(shared.snapshot().notices, (Texts{"after the log", "B", "A", "before any log"}));
}

TEST(Notices, RepeatsWrittenByAnotherChangeAreReducedByTheNextChange) {
  SharedUiState shared;
  // A writer that puts equal texts in directly: the same change already tidies them.
  shared.publish([](UiState& s) { s.notices = {"X", "Y", "X"}; });
  EXPECT_EQ(shared.snapshot().notices, (Texts{"X", "Y"}));
  EXPECT_EQ(shared.revision(), 2u);
  // Repeats already in the state when it was made are removed by the next change of any kind.
  SharedUiState seeded = with_notices({"X", "Y", "X", "Y"});
  set_live_text(seeded, "hello");
  EXPECT_EQ(seeded.snapshot().notices, (Texts{"X", "Y"}));
  EXPECT_EQ(seeded.snapshot().live_text, "hello");
}

TEST(SharedUiState, RevisionMovesOncePerRealChange) {
  SharedUiState shared;
  EXPECT_EQ(shared.revision(), 1u);
  set_ui_page(shared, 0);
  EXPECT_EQ(shared.revision(), 1u);
  set_ui_page(shared, 4);
  set_ui_page(shared, 4);
  EXPECT_EQ(shared.revision(), 2u);
  // A NaN level never equals the one before, so every write of it is a change.
  shared.publish([](UiState& s) { s.level = std::nanf(""); });
  shared.publish([](UiState& s) { s.level = std::nanf(""); });
  EXPECT_EQ(shared.revision(), 4u);
}

TEST(SharedUiState, TheChangeHookRunsOncePerRealChangeOutsideTheLock) {
  SharedUiState shared;
  int calls = 0;
  // Reading the state from the hook would deadlock if the hook ran under the lock.
  shared.set_change_hook([&] {
    ++calls;
    (void)shared.snapshot();
  });
  set_ui_page(shared, 0);
  EXPECT_EQ(calls, 0);
  set_ui_page(shared, 4);
  set_ui_page(shared, 4);
  EXPECT_EQ(calls, 1);
}

TEST(SharedUiState, AThrowingChangeLeavesTheStateAsItWas) {
  SharedUiState shared;
  set_live_text(shared, "kept");
  EXPECT_THROW(shared.publish([](UiState& s) {
    s.live_text = "half made";
    throw std::runtime_error("change failed");
  }),
               std::runtime_error);
  EXPECT_EQ(shared.snapshot().live_text, "kept");
  EXPECT_EQ(shared.revision(), 2u);
}

TEST(SharedUiState, AWaiterWakesOnAChangeAndNotOnAnUnchangedWrite) {
  SharedUiState shared;
  std::uint64_t woke_at = 0;
  UiState seen;
  std::thread reader([&] {
    woke_at = shared.wait_for_change(1);
    seen = shared.snapshot();
  });
  set_ui_page(shared, 0);  // unchanged: the waiter keeps waiting
  EXPECT_EQ(shared.wait_for_change_for(1, std::chrono::milliseconds(0)), std::nullopt);
  set_live_text(shared, "the change");
  reader.join();
  EXPECT_EQ(woke_at, 2u);
  EXPECT_EQ(seen.live_text, "the change");
  EXPECT_EQ(shared.wait_for_change_for(1, std::chrono::milliseconds(0)), std::optional<std::uint64_t>(2));
}

TEST(UiChanges, OverlayAndMicrophone) {
  SharedUiState shared;
  set_overlay_result(shared, OverlayPhase::Kept, "kept in History");
  set_live_text(shared, "partial words");
  begin_listening(shared);
  UiState s = shared.snapshot();
  EXPECT_EQ(s.phase, OverlayPhase::Listening);
  EXPECT_EQ(s.live_text, "");
  EXPECT_EQ(s.outcome_text, std::nullopt);
  show_keyboard_session(shared, 1'767'225'600'000);
  s = shared.snapshot();
  EXPECT_EQ(s.permissions.microphone, MicCheck::Working);
  EXPECT_EQ(s.keyboard_session_expiry, std::optional<std::uint64_t>(1'767'225'600'000));
  set_microphone_list(shared, {{"mic-1", "Desk", true}});
  set_microphone_list(shared, {});
  EXPECT_TRUE(shared.snapshot().microphones.empty());
}

TEST(UiChanges, SignInSection) {
  SharedUiState shared;
  reset_sign_in_for_browser(shared);
  EXPECT_EQ(shared.snapshot().account.status, AccountStatus(SigningIn{}));
  show_device_code(shared, "WXYZ-1234", "https://auth.example/device");
  EXPECT_EQ(shared.snapshot().account.status, AccountStatus(SigningIn{"WXYZ-1234", "https://auth.example/device"}));

  reset_sign_in_for_password(shared);
  AccountView account = shared.snapshot().account;
  EXPECT_EQ(account.status, AccountStatus(SignedOut{}));
  EXPECT_TRUE(account.password_pending);
  set_sign_in_failure_wrong_input(shared);
  EXPECT_EQ(shared.snapshot().account.password_problem, PasswordProblem::Credentials);
  set_sign_in_failure_other(shared);
  EXPECT_EQ(shared.snapshot().account.password_problem, PasswordProblem::Unavailable);

  shared.publish([](UiState& s) { s.account.sign_in_busy = true; });
  set_account_details(shared, {"user-7"});
  reset_account_with_error(shared, murmel::AccountError::declined());
  account = shared.snapshot().account;
  EXPECT_EQ(account.problem, murmel::to_string(murmel::AccountError::declined()));
  EXPECT_EQ(account.details, std::nullopt);
  EXPECT_EQ(account.password_problem, std::nullopt);
  EXPECT_FALSE(account.password_pending);
  EXPECT_TRUE(account.sign_in_busy);

  reset_account_with_class(shared, PasswordProblem::RateLimited);
  EXPECT_EQ(shared.snapshot().account.problem, std::nullopt);
  EXPECT_EQ(shared.snapshot().account.password_problem, PasswordProblem::RateLimited);
  show_signed_in(shared);
  EXPECT_EQ(shared.snapshot().account.status, AccountStatus(SignedIn{}));
  EXPECT_EQ(shared.snapshot().account.password_problem, std::nullopt);

  EXPECT_EQ(password_problem_byte(std::nullopt), 255);
  EXPECT_EQ(password_problem_from_byte(4), PasswordProblem::BrowserRequired);
  EXPECT_EQ(password_problem_from_byte(6), std::nullopt);
}

TEST(UiChanges, AccountDeletionPrompt) {
  SharedUiState shared;
  EXPECT_FALSE(begin_account_deletion(shared));
  EXPECT_EQ(shared.revision(), 1u);
  show_deletion_error(shared, "the service refused");
  ask_account_deletion(shared);
  EXPECT_EQ(shared.snapshot().account.delete_problem, std::nullopt);
  EXPECT_TRUE(begin_account_deletion(shared));
  EXPECT_EQ(shared.snapshot().account.deletion, DeletionPrompt::Deleting);
  EXPECT_FALSE(begin_account_deletion(shared));
  show_deletion_error(shared, "the service refused");
  EXPECT_EQ(shared.snapshot().account.deletion, DeletionPrompt::Confirm);
  EXPECT_EQ(shared.snapshot().account.delete_problem, "the service refused");
}

TEST(UiChangesDeathTest, ASettingsPageThatDoesNotExist) {
  SharedUiState shared;
  select_settings_page(shared, 6);
  EXPECT_EQ(shared.snapshot().page, 6);
  EXPECT_DEATH(select_settings_page(shared, 7), "murmel_app::state: settings page 7 does not exist; pass 0 to 6");
}

}  // namespace
}  // namespace murmel_app::state
