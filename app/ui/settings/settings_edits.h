#pragma once
// The settings window's edit Signals: one per control or list, seeded from the settings copy of
// the shared state when the settings body is built. Pages write only these; the settings watch
// turns them into a saved record.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/languages.h"
#include "core/settings/settings.h"
#include "framework/base/type_identity.h"
#include "framework/ui/signal.h"

// The edited values' names, which the Signal table keeps for its diagnostics.
template <>
struct vesk::TypeName<murmel::Shortcuts> : vesk::NamedAs<"murmel::Shortcuts"> {};
template <>
struct vesk::TypeName<std::vector<murmel::VocabEntry>> : vesk::NamedAs<"std::vector<murmel::VocabEntry>"> {};

namespace murmel_app::ui::settings {

inline constexpr std::size_t SPOKEN_LANGUAGE_COUNT = 12;

struct SettingsEdits {
  // What the watch sent last (at first the record the body started from); only the watch's own
  // run replaces it.
  std::shared_ptr<murmel::Settings> last_sent;
  // One flag per entry of the speech-language catalogue, in catalogue order.
  std::array<vesk_ui::Signal<bool>, SPOKEN_LANGUAGE_COUNT> languages;
  vesk_ui::Signal<bool> launch_at_login;
  vesk_ui::Signal<bool> show_in_dock;
  vesk_ui::Signal<bool> interaction_sounds;
  vesk_ui::Signal<bool> mute_other_audio;
  vesk_ui::Signal<std::string> appearance;          // "system", "light" or "dark"
  vesk_ui::Signal<std::string> interface_language;  // its five-character code, "en-GB" …
  vesk_ui::Signal<std::string> microphone;          // the device's value, empty for the default
  vesk_ui::Signal<std::vector<std::string>> translate_targets;
  vesk_ui::Signal<bool> tidy_up;
  vesk_ui::Signal<murmel::Shortcuts> shortcuts;
  vesk_ui::Signal<std::vector<murmel::VocabEntry>> vocabulary;
};

static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(murmel::SPEECH_LANGUAGES)>> == SPOKEN_LANGUAGE_COUNT);

// The edit texts of the stored values, and back.
std::string_view appearance_text(murmel::Appearance appearance);
murmel::Appearance appearance_from_text(std::string_view text);  // other texts give system
std::string_view interface_language_code(murmel::InterfaceLanguage language);

// New Signals under the current owner, each holding what `settings` stores.
SettingsEdits seed_settings_edits(const murmel::Settings& settings);

}  // namespace murmel_app::ui::settings
