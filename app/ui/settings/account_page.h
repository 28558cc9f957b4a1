#pragma once
// The account rows: sign-in with a device code, sign-out, and account deletion behind a
// confirmation. Stateless: rebuilt from the account part of the shared state, every action a
// request to the service, whose answer comes back as a new state.
#include <cstdint>
#include <string>
#include <vector>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/settings/settings_body.h"
#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::settings {

// The rows for `account`, for the caller to place in one card.
std::vector<vesk_ui::Element> account_page(const state::AccountView& account, std::uint8_t language,
                                           const view::WindowPalette& palette, const UiHandle& handle);

// The account written out as text, every field included: changes whenever any of it does.
std::string account_key(const state::AccountView& account);

// The account rows in a card, rebuilt whenever the account key changes.
vesk_ui::Element account_region(const PageContext& context);

}  // namespace murmel_app::ui::settings
