#pragma once
// The tinted strip that asks for the user's attention, and the sign-in prompt built on it, which
// stands above the settings pages while the service says why dictation cannot start.
#include <cstdint>
#include <optional>
#include <string>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/view/window_palette.h"
#include "app/ui/widgets/buttons.h"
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

// A region that follows the `blocked` reason of the window's state: nothing while there is none,
// else a banner with the reason in the interface language and a "Sign in" action that sends
// StartSignIn on every press.
vesk_ui::Element sign_in_prompt(vesk_ui::Signal<state::UiState> ui_state, UiHandle handle, std::uint8_t language,
                                const view::WindowPalette& palette);

}  // namespace murmel_app::ui::widgets
