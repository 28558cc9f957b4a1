#pragma once
// The one line of text the overlay shows, and the key its content is rebuilt under.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/state/ui_state.h"

namespace murmel_app::ui::overlay {

// Outcome messages get more room than the live transcript, which shares the pill with the meter.
inline constexpr std::size_t OUTCOME_COLUMNS = 44;
inline constexpr std::size_t LIVE_TEXT_COLUMNS = 36;

// "Hidden", "Listening", "Finishing", "Inserted", "Kept" or "Error".
std::string_view phase_name(state::OverlayPhase phase);

// The phase name, the mode and the translation target (empty when absent), joined by colons:
// "Listening:translate:de". The pill is rebuilt exactly when this text changes.
std::string content_key(const state::UiState& state);

// `text` when it fits in `columns`; otherwise "…" and the longest tail of it that fits in the
// rest, so the newest words stay visible. A character above U+10FF takes two columns.
std::string shorten_to_columns(std::string_view text, std::size_t columns);

// What the pill's text says for `state`, in the interface language of its settings.
std::string overlay_status_text(const state::UiState& state);

}  // namespace murmel_app::ui::overlay
