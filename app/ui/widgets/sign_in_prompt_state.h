#pragma once
// What the sign-in prompt above the settings pages shows: the reason dictation cannot start with
// the offer to sign in, then the steps of the sign-in it started as the service reports them, so
// that the code, the address to confirm it at and a failure show where the user pressed.
#include <cstdint>
#include <string>
#include <variant>

#include "app/state/ui_state.h"

namespace murmel_app::ui::widgets {

// Nothing stands in the way of dictation, or the account is signed in.
struct PromptHidden {
  bool operator==(const PromptHidden&) const = default;
};
// The service's reason, untranslated, and "Sign in".
struct PromptOffer {
  std::string reason;
  bool operator==(const PromptOffer&) const = default;
};
// The device code has been asked for and has not come yet.
struct PromptWaiting {
  bool operator==(const PromptWaiting&) const = default;
};
// The code to confirm and the address to confirm it at, both as the account service gave them.
struct PromptCode {
  std::string user_code;
  std::string url;
  bool operator==(const PromptCode&) const = default;
};
// The last sign-in failed: the reason, untranslated, and the account service's error text as is.
struct PromptFailed {
  std::string reason;
  std::string error;
  bool operator==(const PromptFailed&) const = default;
};

using SignInPromptState = std::variant<PromptHidden, PromptOffer, PromptWaiting, PromptCode, PromptFailed>;

// The prompt's state for `shown`. On `account_page` the page's own rows show the sign-in's steps,
// so the prompt there only offers to sign in.
SignInPromptState sign_in_prompt_state(const state::UiState& shown, std::uint8_t account_page);

// The state written out, every text with its length: equal exactly when the states are.
std::string sign_in_prompt_key(const SignInPromptState& prompt);

}  // namespace murmel_app::ui::widgets
