/*
 * Turns a settings record into the signals the settings pages edit, and maps the appearance and
 * interface language to and from the texts those signals hold. seed_settings_edits uses the other
 * helpers to give each signal its first value.
 */
#include "app/ui/settings/settings_edits.h"

#include <algorithm>

#include "core/settings/settings_json.h"

namespace murmel_app::ui::settings {

std::string_view appearance_text(murmel::Appearance appearance) {
  // System leaves the switch and shares the final return, so a value outside the enum also reads
  // as "system".
  switch (appearance) {
    case murmel::Appearance::Light:
      return "light";
    case murmel::Appearance::Dark:
      return "dark";
    case murmel::Appearance::System:
      break;
  }
  return "system";
}

// Case-sensitive and never fails: "dark" gives Dark, while "Dark" or an empty text gives System.
murmel::Appearance appearance_from_text(std::string_view text) {
  if (text == "dark") return murmel::Appearance::Dark;
  if (text == "light") return murmel::Appearance::Light;
  return murmel::Appearance::System;
}

std::string_view interface_language_code(murmel::InterfaceLanguage language) {
  // Uses the names of the JSON mapping, so the pop-up's values and the stored names can't drift
  // apart.
  for (const auto& entry : vesk_json::JsonEnum<murmel::InterfaceLanguage>::names) {
    if (entry.value == language) return entry.name;
  }
  return "en-US";
}

namespace {

std::array<vesk_ui::Signal<bool>, SPOKEN_LANGUAGE_COUNT> language_flags(const std::vector<std::string>& languages) {
  // A flag is on when the saved list holds the tag. Duplicates make no difference, and a saved tag
  // that SPEECH_LANGUAGES lacks gets no flag.
  const auto flag = [&](std::size_t index) {
    const std::string& tag = murmel::SPEECH_LANGUAGES[index].tag;
    return vesk_ui::Signal<bool>(std::ranges::find(languages, tag) != languages.end());
  };
  // Expands to flag(0), flag(1) and so on, so each signal is created with its own value and
  // position i belongs to SPEECH_LANGUAGES[i].
  return [&]<std::size_t... Index>(std::index_sequence<Index...>) {
    return std::array<vesk_ui::Signal<bool>, SPOKEN_LANGUAGE_COUNT>{flag(Index)...};
  }(std::make_index_sequence<SPOKEN_LANGUAGE_COUNT>());
}

}  // namespace

// last_sent begins as a copy equal to the seeded values and is shared by all copies of the edits.
// A missing microphone becomes the empty text.
SettingsEdits seed_settings_edits(const murmel::Settings& settings) {
  return SettingsEdits{
      .last_sent = std::make_shared<murmel::Settings>(settings),
      .languages = language_flags(settings.languages),
      .launch_at_login = vesk_ui::Signal<bool>(settings.launch_at_login),
      .show_in_dock = vesk_ui::Signal<bool>(settings.show_in_dock),
      .interaction_sounds = vesk_ui::Signal<bool>(settings.interaction_sounds),
      .mute_other_audio = vesk_ui::Signal<bool>(settings.mute_other_audio),
      .appearance = vesk_ui::Signal<std::string>(std::string(appearance_text(settings.appearance))),
      .interface_language =
          vesk_ui::Signal<std::string>(std::string(interface_language_code(settings.interface_language))),
      .microphone = vesk_ui::Signal<std::string>(settings.microphone.value_or(std::string())),
      .translate_targets = vesk_ui::Signal<std::vector<std::string>>(settings.translate_targets),
      .tidy_up = vesk_ui::Signal<bool>(settings.cleanup.enabled),
      .shortcuts = vesk_ui::Signal<murmel::Shortcuts>(settings.shortcuts),
      .vocabulary = vesk_ui::Signal<std::vector<murmel::VocabEntry>>(settings.vocabulary),
  };
}

}  // namespace murmel_app::ui::settings
