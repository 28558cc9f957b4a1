/*
 * Checks the account page's rows, its buttons and its rebuild key against hand-made account
 * states. The fixture holds both ends of a service channel: the page sends through the handle, and
 * the tests read the other end. Row tests compare the texts in display order, button tests mount
 * the rows in a card and press them by name, and the key test changes one field at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "app/ui/settings/account_page.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::settings {
namespace {

using state::AccountView;
using state::DeletionPrompt;
using widgets::testing::MountedView;
using widgets::testing::texts_of;
using Texts = std::vector<std::string>;

class AccountPageTest : public ::testing::Test {
 protected:
  // Must be declared before `handle`, which copies the sender from it while the fixture is being
  // built. Keeping the inbox here lets a test drain what the page sent.
  std::pair<ServiceSender, ServiceInbox> channel = service_inbox();
  UiHandle handle{channel.first, std::make_shared<state::SharedUiState>(), {}, {}, {}};

  // Flattens the rows into one list, so a case checks the wording, the order and the absence of
  // extra rows together. Language 0 gives the English texts.
  Texts texts(const AccountView& account) {
    Texts all;
    for (const vesk_ui::Element& row : account_page(account, 0, view::LIGHT_PALETTE, handle)) {
      for (std::string& text : texts_of(row)) all.push_back(std::move(text));
    }
    return all;
  }
};

AccountView account(state::AccountStatus status, DeletionPrompt deletion = DeletionPrompt::Idle,
                    std::optional<std::string> delete_problem = std::nullopt) {
  AccountView made;
  made.status = std::move(status);
  made.deletion = deletion;
  made.delete_problem = std::move(delete_problem);
  return made;
}

TEST_F(AccountPageTest, RowsFollowTheAccountState) {
  AccountView with_problem = account(state::SignedOut{});
  // The problem takes the place of the sign-in hint and is expected exactly as given.
  with_problem.problem = "sign-in: Gateway timed out";
  struct Case {
    const char* what;
    AccountView account;
    Texts texts;
  };
  const Texts consequences = {"Your usage history on our servers is deleted.", "Your sign-in is deleted and you are signed out.",
                              "Your dictation history on this computer is kept."};
  // Several cases carry a deletion problem or prompt that must stay hidden: the problem appears
  // only while confirming, and a signed-out account shows no deletion rows even if the prompt is
  // still at Confirm.
  const std::vector<Case> cases = {
      {"signed out", account(state::SignedOut{}),
       {"Not signed in", "Sign in to use Murmel's speech service.", "Sign in"}},
      {"signed out with a problem, untranslated", with_problem, {"Not signed in", "sign-in: Gateway timed out", "Sign in"}},
      {"signing in without a code", account(state::SigningIn{}), {"Starting sign-in…", "Cancel"}},
      {"signing in with a code", account(state::SigningIn{"WDJB-MJHT", "https://example.test/device"}),
       {"Confirm this code in your browser:", "https://example.test/device", "WDJB-MJHT", "Cancel", "Open the page again"}},
      {"signed in", account(state::SignedIn{}, DeletionPrompt::Idle, "not shown when idle"),
       {"Signed in", "Sign out", "Delete account", "Permanently delete your account and usage history.", "Delete account…"}},
      {"deleting", account(state::SignedIn{}, DeletionPrompt::Deleting, "not shown while deleting"),
       {"Signed in", "Sign out", "Deleting your account…"}},
      {"signed out while confirming", account(state::SignedOut{}, DeletionPrompt::Confirm, "gone"),
       {"Not signed in", "Sign in to use Murmel's speech service.", "Sign in"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(c.account), c.texts) << c.what;

  Texts confirm = {"Signed in", "Sign out", "Delete your account?", "This cannot be undone."};
  // The warning is added before the consequences, which fixes its place right after "This cannot
  // be undone." That makes nine texts without it and ten with it.
  Texts with_warning = confirm;
  with_warning.push_back("The server could not be reached.");
  for (const std::string& line : consequences) {
    confirm.push_back(line);
    with_warning.push_back(line);
  }
  // Goes through pointers so that the buttons are appended to the two lists themselves, not to
  // copies.
  for (Texts* expected : {&confirm, &with_warning}) {
    expected->push_back("Cancel");
    expected->push_back("Delete my account");
  }
  EXPECT_EQ(texts(account(state::SignedIn{}, DeletionPrompt::Confirm)), confirm);
  EXPECT_EQ(texts(account(state::SignedIn{}, DeletionPrompt::Confirm, "The server could not be reached.")), with_warning);
}

// Events are compared by the index of their variant alternative, so this test covers which command
// is sent, not its contents.
TEST_F(AccountPageTest, EveryButtonSendsItsCommandOncePerPress) {
  struct Case {
    AccountView account;
    const char* button;
    std::size_t kind;
  };
  // Cancel is listed twice because signing in has two layouts, with and without a code, and the
  // button must work in both.
  const std::vector<Case> cases = {
      {account(state::SignedOut{}), "account.sign-in", ServiceEvent::Kind(ServiceEvent::StartSignIn{}).index()},
      {account(state::SigningIn{}), "account.cancel-sign-in", ServiceEvent::Kind(ServiceEvent::CancelSignIn{}).index()},
      {account(state::SigningIn{"CODE", "u"}), "account.cancel-sign-in", ServiceEvent::Kind(ServiceEvent::CancelSignIn{}).index()},
      {account(state::SigningIn{"CODE", "u"}), "account.reopen", ServiceEvent::Kind(ServiceEvent::ReopenSignInPage{}).index()},
      {account(state::SignedIn{}), "account.sign-out", ServiceEvent::Kind(ServiceEvent::SignOut{}).index()},
      {account(state::SignedIn{}), "account.delete", ServiceEvent::Kind(ServiceEvent::ConfirmAccountDeletion{}).index()},
      {account(state::SignedIn{}, DeletionPrompt::Confirm), "account.keep",
       ServiceEvent::Kind(ServiceEvent::DismissAccountDeletion{}).index()},
      {account(state::SignedIn{}, DeletionPrompt::Confirm), "account.delete-confirmed",
       ServiceEvent::Kind(ServiceEvent::DeleteAccount{}).index()},
  };
  for (const Case& c : cases) {
    MountedView view(view::LIGHT_PALETTE, widgets::section_card(std::nullopt, account_page(c.account, 0, view::LIGHT_PALETTE, handle),
                                                                view::LIGHT_PALETTE));
    view.press(c.button);
    // The second press shows that a button neither goes dead after its first use nor sends a
    // different command.
    view.press(c.button);
    // Draining the inbox until it is empty also keeps one case's events from being counted in the
    // next, since the channel is shared by the loop.
    std::vector<std::size_t> kinds;
    while (auto event = channel.second.try_recv()) kinds.push_back(event->kind.index());
    EXPECT_EQ(kinds, (std::vector<std::size_t>{c.kind, c.kind})) << c.button;
  }
}

// A field left out of the key would let the page keep showing an old state, so each copy differs
// from the base in one field. An added field needs its own entry and a larger count.
TEST(AccountKey, ChangesWithEveryFieldIncludingTheOnesWithoutRows) {
  const AccountView base;
  std::vector<AccountView> changed(8, base);
  changed[0].status = state::SignedIn{};
  changed[1].status = state::SigningIn{"A", ""};
  changed[2].problem = "p";
  changed[3].password_pending = true;
  changed[4].password_problem = state::PasswordProblem::Credentials;
  changed[5].deletion = DeletionPrompt::Confirm;
  changed[6].sign_in_busy = true;
  changed[7].details = state::AccountDetails{"user"};
  for (const AccountView& account : changed) EXPECT_NE(account_key(account), account_key(base));
  // Both states hold the same letters, split differently between the two fields: "A" and "B"
  // against "A B" and nothing. The key must therefore keep the field boundaries, not just run the
  // texts together.
  AccountView split_code = base;
  split_code.status = state::SigningIn{"A", "B"};
  AccountView joined_code = base;
  joined_code.status = state::SigningIn{"A B", ""};
  EXPECT_NE(account_key(split_code), account_key(joined_code));
}

}  // namespace
}  // namespace murmel_app::ui::settings
