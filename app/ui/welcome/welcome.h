#pragma once
// The first-run flow: the three permissions, sign-in, a test dictation and the shortcuts. Each step
// ticks itself from the shared state; the views only move between steps, and the permissions, the
// sign-in and the dictation are the service's, asked for by the buttons.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/ui_state.h"
#include "app/ui/view/view_context.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::welcome {

inline constexpr std::string_view WELCOME_TYPE_NAME = "murmel_app::ui::welcome::Welcome";

// Changes exactly when the permissions, the microphone-test flag, `welcome` or the language does.
std::string permissions_key(const state::UiState& shown, std::uint8_t language);
// Whether all three permissions are granted.
bool all_allowed(const state::Permissions& permissions);
// The id of the newest history item, 0 when there is none.
std::int64_t newest_history_id(const state::UiState& shown);
// Whether a dictation newer than `baseline` arrived.
bool tried_since(const state::UiState& shown, std::int64_t baseline);
// The try-it step's status: "Listening…", the newest dictation's time, "Done" or nothing.
std::string try_status(const state::UiState& shown, std::int64_t baseline, std::uint8_t language);

// The first shortcut of `list` that the listener took in its last pass; before its first pass, the
// list's first. None when it took none of them: X11 never delivers Fn, so the default chords
// cannot be held there, and the flow must not tell a user to hold them.
std::optional<murmel::Shortcut> working_shortcut(const std::vector<murmel::Shortcut>& list,
                                                 const state::UiState& shown);
// Changes exactly when the working shortcut of dictate, translate or ask does.
std::string working_shortcuts_key(const state::UiState& shown);

// The step for `key`: "0", "1", "2", and any other text the summary step.
vesk_ui::Element welcome_view(std::string_view key, const view::WelcomeViewContext& context,
                              vesk_ui::Signal<std::size_t> step);

// The flow's component; its step starts at the context's `start_step` each time it is built.
vesk_ui::Element Welcome(view::WelcomeViewContext context);

}  // namespace murmel_app::ui::welcome
