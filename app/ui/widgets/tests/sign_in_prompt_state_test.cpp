// The sign-in prompt's state through a real service whose account service is the tests' own
// server, answering the device authorization one way or the other.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/service/dictation_service.h"
#include "app/service/tests/service_harness.h"
#include "app/ui/widgets/sign_in_prompt_state.h"

namespace murmel_app::ui::widgets {
namespace {

using murmel_app::testing::AccountHarness;
using murmel_app::testing::json_reply;

// Stands for any page that is not the account's, where the prompt itself shows the steps of the
// flow.
constexpr std::uint8_t GENERAL_PAGE_INDEX = 0;
constexpr std::uint8_t ACCOUNT_PAGE_INDEX = 6;
const std::string SIGN_IN_REASON(SIGN_IN_TO_DICTATE);

// A service whose speech needs a sign-in, as the program's does: until there is one, it says so.
struct SignInRun {
  // Each run owns its harness, so no sign-in, scripted answer or failure carries over from one
  // case to the next.
  AccountHarness h;

  // The speech factory has to be in place before `rebuild_engine`, which is what puts it to use;
  // with no access it yields nothing, and the service then reports the sign-in reason.
  SignInRun() {
    h.s().speech_services = [](const murmel::Settings&, const std::optional<ServiceAccess>& access,
                               const vesk_runtime::Handle&) {
      return access ? std::optional<murmel::SpeechServices>(murmel::SpeechServices{}) : std::nullopt;
    };
    rebuild_engine(h.s());
  }

  // Sets the page on a copy of the snapshot, so a test can ask what two pages would show at the
  // same moment without moving the service from either.
  SignInPromptState on(std::uint8_t page) const {
    state::UiState shown = h.shared->snapshot();
    shown.page = page;
    return sign_in_prompt_state(shown, ACCOUNT_PAGE_INDEX);
  }
};

TEST(SignInPromptState, TheDeviceFlowShowsItsStepsAndEndsHiddenOrWithTheServicesError) {
  struct Case {
    const char* name;
    vesk_loopback::HttpReply device_authorization;
    // Its length is also the number of reports the test handles: two for a sign-in that succeeds
    // (code, then hidden), one for a refusal.
    std::vector<SignInPromptState> after_each_report;  // on a page other than the account's
  };
  // An `interval` of 0 asks for no pause between token polls. In the second case the complete
  // address is expected in place of the plain one; in the third, status 404 and the body's
  // `not_found` join into the message shown.
  const std::vector<Case> cases = {
      {"the code, then the tokens",
       json_reply(200, R"({"device_code":"dc","user_code":"WDJB-MJHT","verification_uri":"https://auth.test/device",
                  "expires_in":600,"interval":0})"),
       {PromptCode{"WDJB-MJHT", "https://auth.test/device"}, PromptHidden{}}},
      {"the address with the code in it",
       json_reply(200, R"({"device_code":"dc","user_code":"WDJB-MJHT","verification_uri":"https://auth.test/device",
                  "verification_uri_complete":"https://auth.test/device?code=WDJB-MJHT","expires_in":600,"interval":0})"),
       {PromptCode{"WDJB-MJHT", "https://auth.test/device?code=WDJB-MJHT"}, PromptHidden{}}},
      {"an error", json_reply(404, R"({"error":"not_found"})"),
       {PromptFailed{SIGN_IN_REASON, "the service answered HTTP 404: not_found"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInRun run;
    // All answers are scripted before the sign-in starts, since starting it is what sends the
    // first request. The last two are set for the refused case as well, which ends before it has
    // tokens.
    run.h.peer.answer("POST", "/v1/oauth/device_authorization", c.device_authorization);
    run.h.peer.answer("POST", "/v1/oauth/token", json_reply(200, R"({"id_token":"id-9","refresh_token":"rt-9"})"));
    run.h.peer.answer("GET", "/v1/me", json_reply(200, R"({"user_id":"user-7"})"));
    EXPECT_EQ(run.on(GENERAL_PAGE_INDEX), SignInPromptState{PromptOffer{SIGN_IN_REASON}});

    run.h.handle(ServiceEvent::StartSignIn{});
    EXPECT_EQ(run.on(GENERAL_PAGE_INDEX), SignInPromptState{PromptWaiting{}});
    // The account page's own rows show the steps there; the prompt keeps offering.
    EXPECT_EQ(run.on(ACCOUNT_PAGE_INDEX), SignInPromptState{PromptOffer{SIGN_IN_REASON}});
    // One report is handled per expected state, so a state that is skipped or comes late fails at
    // its own step. Keys are compared here; the last test of the file checks that different states
    // have different keys.
    for (const SignInPromptState& expected : c.after_each_report) {
      run.h.handle_next_report();
      EXPECT_EQ(sign_in_prompt_key(run.on(GENERAL_PAGE_INDEX)), sign_in_prompt_key(expected));
    }
    // A signed-in run ends here, hidden on the account page too; what follows concerns the refused
    // sign-in.
    if (run.h.s().signed_in) {
      EXPECT_EQ(run.on(ACCOUNT_PAGE_INDEX), SignInPromptState{PromptHidden{}});
      continue;
    }
    EXPECT_EQ(run.on(ACCOUNT_PAGE_INDEX), SignInPromptState{PromptOffer{SIGN_IN_REASON}});
    // Trying again leaves the failure behind.
    run.h.handle(ServiceEvent::StartSignIn{});
    EXPECT_EQ(run.on(GENERAL_PAGE_INDEX), SignInPromptState{PromptWaiting{}});
    // Cancelled before any report of the second attempt is handled: the prompt has to return to
    // the plain offer, not to the earlier failure.
    run.h.handle(ServiceEvent::CancelSignIn{});
    EXPECT_EQ(run.on(GENERAL_PAGE_INDEX), SignInPromptState{PromptOffer{SIGN_IN_REASON}});
  }
}

// Feeds hand-made states straight to the function, without a service. Being signed in hides the
// prompt while `blocked` is still set, and a cleared `blocked` hides it although the account has a
// problem.
TEST(SignInPromptState, SignedInTheOfferIsGoneBeforeTheReasonIsCleared) {
  state::UiState shown;
  shown.blocked = SIGN_IN_REASON;
  shown.account.status = state::SignedIn{};
  EXPECT_EQ(sign_in_prompt_state(shown, ACCOUNT_PAGE_INDEX), SignInPromptState{PromptHidden{}});
  shown.account.status = state::SignedOut{};
  shown.blocked.reset();
  shown.account.problem = "the service answered HTTP 404: not_found";
  EXPECT_EQ(sign_in_prompt_state(shown, ACCOUNT_PAGE_INDEX), SignInPromptState{PromptHidden{}})
      << "with nothing blocked a failure is the account page's to show";
}

// The texts are picked to collide if a key merely joined its fields: "a" with "b c" and "a b" with
// "c" both read "a b c". The code and failure states share the same texts, so the kind has to be
// part of the key too.
TEST(SignInPromptState, TheKeyTellsEveryStateApart) {
  const std::vector<SignInPromptState> states = {
      PromptHidden{},          PromptOffer{"a"},       PromptOffer{"b"},         PromptWaiting{},
      PromptCode{"a", "b c"},  PromptCode{"a b", "c"}, PromptFailed{"a", "b c"}, PromptFailed{"a b", "c"},
  };
  for (std::size_t i = 0; i < states.size(); ++i) {
    for (std::size_t j = 0; j < states.size(); ++j) {
      // Checks both directions over all pairs: a state's key equals itself on the diagonal and
      // differs from the others everywhere else.
      EXPECT_EQ(sign_in_prompt_key(states[i]) == sign_in_prompt_key(states[j]), i == j) << i << " " << j;
    }
  }
}

}  // namespace
}  // namespace murmel_app::ui::widgets
