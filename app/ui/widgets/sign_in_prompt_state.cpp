/*
 * Reduces the window's state to one prompt variant and writes that variant out as text for
 * comparing. The checks run in order of precedence: signed in, a sign-in under way, no reason, a
 * failure, then the plain offer.
 */
#include "app/ui/widgets/sign_in_prompt_state.h"

#include "framework/base/overloaded.h"

namespace murmel_app::ui::widgets {
namespace {

// The byte count keeps neighbouring texts apart: without it, code "a b" with address "c" and code
// "a" with address "b c" would both read "a b c".
std::string counted(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

}  // namespace

SignInPromptState sign_in_prompt_state(const state::UiState& shown, std::uint8_t account_page) {
  const state::AccountView& account = shown.account;
  // Signed in, the service clears the reason once the engine is rebuilt; until then the offer
  // would only start a second sign-in.
  if (std::holds_alternative<state::SignedIn>(account.status)) return PromptHidden{};
  const auto* signing_in = std::get_if<state::SigningIn>(&account.status);
  if (signing_in && shown.page != account_page) {
    if (signing_in->user_code.empty()) return PromptWaiting{};
    return PromptCode{signing_in->user_code, signing_in->url};
  }
  // A sign-in under way on the account page also gets here. Without a reason, a past problem alone
  // shows nothing.
  if (!shown.blocked) return PromptHidden{};
  if (!signing_in && account.problem && shown.page != account_page) return PromptFailed{*shown.blocked, *account.problem};
  return PromptOffer{*shown.blocked};
}

std::string sign_in_prompt_key(const SignInPromptState& prompt) {
  return std::visit(vesk::Overloaded{
                        [](const PromptHidden&) { return std::string(); },
                        [](const PromptOffer& offer) { return "offer " + counted(offer.reason); },
                        [](const PromptWaiting&) { return std::string("waiting"); },
                        [](const PromptCode& code) { return "code " + counted(code.user_code) + " " + counted(code.url); },
                        [](const PromptFailed& failed) { return "failed " + counted(failed.reason) + " " + counted(failed.error); },
                    },
                    prompt);
}

}  // namespace murmel_app::ui::widgets
