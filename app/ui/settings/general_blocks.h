#pragma once
// The live blocks of the General page: the microphone choice with its level meter, the
// permissions and the newest notices. Each is a region rebuilt only when a key text computed from
// the shared state changes, so a level update many times a second rebuilds at most the meter.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr std::size_t NOTICES_SHOWN = 5;

// The level in tenths, rounded half away from zero and held to 0 .. 4,294,967,295.
std::string level_key(float level);
// The notices, newest first, one a line; the one about a missing menu-bar item, which the page
// shows at its top, is left out.
std::string notices_key(const state::UiState& shown);
// Changes whenever a permission or the microphone-test flag does.
std::string permission_key(const state::UiState& shown);
// Each device as its value, a tab and its label, one a line.
std::string microphone_key(const state::UiState& shown);

struct GeneralKeys {
  vesk_ui::Signal<std::string> level;
  vesk_ui::Signal<std::string> notices;
  vesk_ui::Signal<std::string> permissions;
  vesk_ui::Signal<std::string> microphones;
};
GeneralKeys general_keys(vesk_ui::Signal<state::UiState> ui_state);

// A region named `name` whose content `build` makes from the key, rebuilt when the key changes.
vesk_ui::Element key_region(std::string name, vesk_ui::Signal<std::string> key,
                            std::function<vesk_ui::Element(const std::string&)> build);

// "System default" first, then one option per line of the key; a line without a tab is skipped.
std::vector<SelectOption> microphone_options(std::string_view key, std::uint8_t language);

// Seven bars for the level the key holds, or nothing while the microphone is idle.
vesk_ui::Element level_meter(std::string_view key, const view::WindowPalette& palette);

// The Microphone pop-up over the `microphone` edit, the live meter in its button.
vesk_ui::Element microphone_block(std::string_view key, vesk_ui::Signal<std::string> microphone,
                                  vesk_ui::Signal<std::string> level, const view::WindowPalette& palette,
                                  std::uint8_t language);

// The Accessibility, Input Monitoring and Microphone rows under "Permissions".
vesk_ui::Element permissions_block(const state::UiState& shown, const view::WindowPalette& palette,
                                   std::uint8_t language, const UiHandle& handle);

// The five newest notices under "Notices"; nothing at all when there are none.
vesk_ui::Element notices_block(std::string_view key, const view::WindowPalette& palette, std::uint8_t language);

}  // namespace murmel_app::ui::settings
