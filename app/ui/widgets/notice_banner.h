#pragma once
// The tinted strip that asks for the user's attention, and the sign-in prompt built on it, which
// stands above the settings pages while the service says why dictation cannot start, and then
// follows the sign-in it started to its end.
#include <cstdint>
#include <optional>
#include <string>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/view/window_palette.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/sign_in_prompt_state.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::widgets {

struct BannerAction {
  std::string label;  // already translated
  PressAction press;
};

// The alert icon and the message, and the action's button when one is given.
vesk_ui::Element notice_banner(std::string message, std::optional<BannerAction> action,
                               const view::WindowPalette& palette);

// The text with its first character replaced by its full upper-case form ("ß" gives "SS").
std::string with_upper_case_first(std::string_view text);

// A region that follows the window's state as sign_in_prompt_state() reads it: nothing while
// nothing blocks dictation; the reason in the interface language with a "Sign in" action that
// sends StartSignIn on every press; "Starting sign-in…" with "Cancel"; the code to confirm with
// the address to confirm it at, "Cancel" and "Open the page again"; after a failure the reason
// with the account service's error text and "Sign in" to try again. `account_page` is the page
// whose own rows show the sign-in.
vesk_ui::Element sign_in_prompt(vesk_ui::Signal<state::UiState> ui_state, UiHandle handle, std::uint8_t language,
                                const view::WindowPalette& palette, std::uint8_t account_page);

}  // namespace murmel_app::ui::widgets
