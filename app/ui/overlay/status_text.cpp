/*
 * Turns the UI state into the pill's single line of text and into the key that decides when the
 * pill is rebuilt. Text from outside is first made valid UTF-8, then trimmed or localised, and
 * finally cut from the front to its column limit. Blank live text gives way to a waiting message
 * chosen by phase and mode.
 */
#include "app/ui/overlay/status_text.h"

#include <utility>
#include <vector>

#include "app/i18n/interface_language.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/text/case_mapping.h"

namespace murmel_app::ui::overlay {
namespace {

using state::OverlayPhase;

constexpr std::string_view ELLIPSIS = "…";

std::size_t columns_of(char32_t c) { return c > 0x10FF ? 2 : 1; }

// The texts come from the speech service and the settings; a text that is not well-formed UTF-8
// is shown with its bad bytes replaced rather than decoded past its end.
std::string well_formed(std::string_view text) {
  return vesk::is_valid_utf8(text) ? std::string(text) : vesk::utf8_lossy(text);
}

// Works on the first character, not the first byte: "é" takes two bytes, and the rest is appended
// from where it ends.
std::string first_upper(std::string text) {
  if (text.empty()) return text;
  std::size_t after_first = 0;
  const char32_t first = vesk::next_char(text, after_first);
  std::string out;
  vesk_text::append_upper_case(out, first);
  out.append(text, after_first, std::string::npos);
  return out;
}

std::string_view outcome_message(OverlayPhase phase) {
  switch (phase) {
    case OverlayPhase::Inserted:
      return "Inserted";
    case OverlayPhase::Kept:
      return "On the clipboard";
    default:
      return "Something went wrong";
  }
}

// Finishing is tested first, so its message wins over that of any mode.
std::string_view waiting_message(const state::UiState& state) {
  if (state.phase == OverlayPhase::Finishing) return "Finishing…";
  if (state.mode == "ask") return "Ask anything…";
  if (state.mode == "command") return "Say what to change…";
  if (state.mode == "translate") return "Translating…";
  return "Listening…";
}

}  // namespace

std::string_view phase_name(OverlayPhase phase) {
  switch (phase) {
    case OverlayPhase::Hidden:
      return "Hidden";
    case OverlayPhase::Listening:
      return "Listening";
    case OverlayPhase::Finishing:
      return "Finishing";
    case OverlayPhase::Inserted:
      return "Inserted";
    case OverlayPhase::Kept:
      return "Kept";
    case OverlayPhase::Error:
      return "Error";
  }
  return "Hidden";
}

std::string content_key(const state::UiState& state) {
  std::string key(phase_name(state.phase));
  // An absent target and an empty one give the same key.
  key.append(":").append(state.mode).append(":").append(state.translate_target.value_or(std::string()));
  return key;
}

std::string shorten_to_columns(std::string_view text, std::size_t columns) {
  // Where each character starts, to cut the tail at a character boundary.
  std::vector<std::pair<std::size_t, std::size_t>> starts;  // byte offset, columns
  std::size_t total = 0;
  // `next_char` moves `pos` past the character it reads, which is what advances the loop.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const std::size_t width = columns_of(vesk::next_char(text, pos));
    starts.emplace_back(at, width);
    total += width;
  }
  if (total <= columns) return std::string(text);
  std::string shortened(ELLIPSIS);
  // Returning here also keeps `columns - 1` from wrapping round to a huge number.
  if (columns == 0) return shortened;
  const std::size_t room = columns - 1;
  std::size_t used = 0;
  std::size_t tail = text.size();
  // Walks back from the end and stops at the first character that does not fit. Twenty wide
  // characters in 36 columns leave room for 35, so 17 are kept (34 columns) and an eighteenth
  // would need 36.
  for (auto it = starts.rbegin(); it != starts.rend() && used + it->second <= room; ++it) {
    used += it->second;
    tail = it->first;
  }
  shortened.append(text.substr(tail));
  return shortened;
}

std::string overlay_status_text(const state::UiState& state) {
  const auto language = static_cast<std::uint8_t>(state.settings.interface_language);
  switch (state.phase) {
    case OverlayPhase::Hidden:
      return std::string();
    case OverlayPhase::Inserted:
    case OverlayPhase::Kept:
    case OverlayPhase::Error: {
      const std::string message = state.outcome_text ? well_formed(*state.outcome_text)
                                                     : std::string(outcome_message(state.phase));
      // Shortening comes last, because translation and upper-casing can both change the width.
      return shorten_to_columns(first_upper(i18n::localize_ui_text(language, message)), OUTCOME_COLUMNS);
    }
    case OverlayPhase::Listening:
    case OverlayPhase::Finishing: {
      // `trimmed` is a view into `live`, so this string must stay alive until the text has been
      // copied out.
      const std::string live = well_formed(state.live_text);
      const std::string_view trimmed = vesk::trim_white_space(live);
      if (!trimmed.empty()) return shorten_to_columns(trimmed, LIVE_TEXT_COLUMNS);
      return i18n::localize_ui_text(language, waiting_message(state));
    }
  }
  return std::string();
}

}  // namespace murmel_app::ui::overlay
