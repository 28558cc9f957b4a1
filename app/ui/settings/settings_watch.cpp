/*
 * Turns the window's edit Signals into whole settings records for the service. When the watch
 * runs, it composes a record from the captured base and the current edits, compares it with the
 * shared last-sent record and, if they differ, stores and sends it. Each run starts from the same
 * base, so fields without a Signal keep their starting values.
 */
#include "app/ui/settings/settings_watch.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/service/service_event.h"
#include "core/settings/languages.h"

namespace murmel_app::ui::settings {

std::vector<std::string> merged_languages(std::span<const std::string> base, std::span<const bool> flags) {
  std::vector<std::string> switched_on;
  for (std::size_t index = 0; index < flags.size() && index < murmel::SPEECH_LANGUAGES.size(); ++index) {
    if (flags[index]) switched_on.push_back(murmel::SPEECH_LANGUAGES[index].tag);
  }
  if (switched_on.empty()) return {base.begin(), base.end()};
  const auto contains = [](const std::vector<std::string>& list, const std::string& code) {
    return std::ranges::find(list, code) != list.end();
  };
  std::vector<std::string> merged;
  for (const std::string& code : base) {
    if (contains(switched_on, code) && !contains(merged, code)) merged.push_back(code);
  }
  // With base b, a, b and a, b, c switched on, the first pass gives b, a and this one appends c.
  // Moving the strings is fine because only `merged` is searched from here on.
  for (std::string& code : switched_on) {
    if (!contains(merged, code)) merged.push_back(std::move(code));
  }
  return merged;
}

murmel::Settings compose_settings(const murmel::Settings& base, const SettingsEdits& edits) {
  murmel::Settings composed = base;
  composed.launch_at_login = edits.launch_at_login.get();
  composed.show_in_dock = edits.show_in_dock.get();
  composed.interaction_sounds = edits.interaction_sounds.get();
  composed.mute_other_audio = edits.mute_other_audio.get();
  composed.appearance = edits.appearance.with([](const std::string& text) { return appearance_from_text(text); });
  composed.interface_language = edits.interface_language.with(
      [](const std::string& code) { return murmel::interface_language_for_locale(code); });
  std::string microphone = edits.microphone.get();
  composed.microphone = microphone.empty() ? std::nullopt : std::optional<std::string>(std::move(microphone));

  std::array<bool, SPOKEN_LANGUAGE_COUNT> flags{};
  for (std::size_t index = 0; index < flags.size(); ++index) flags[index] = edits.languages[index].get();
  // The order comes from the starting record, not the last one sent, so a language switched off
  // and on again returns to its old place.
  composed.languages = merged_languages(base.languages, flags);

  composed.translate_targets = edits.translate_targets.get();
  composed.cleanup.enabled = edits.tidy_up.get();
  composed.shortcuts = edits.shortcuts.get();
  composed.vocabulary = edits.vocabulary.get();
  return composed;
}

vesk_ui::Signal<std::string> settings_watch(murmel::Settings base, SettingsEdits edits, UiHandle handle) {
  return vesk_ui::computed(
      [base = std::move(base), edits = std::move(edits), handle = std::move(handle)] {
        murmel::Settings composed = compose_settings(base, edits);
        // Comparing with `base` instead would miss an edit that is undone: after false, true,
        // false the last value equals the base, yet the service still holds true.
        if (composed != *edits.last_sent) {
          *edits.last_sent = composed;
          send_service_event(handle.inbox, ServiceEvent{ServiceEvent::SaveSettings{std::move(composed)}});
        }
        return std::string(SETTINGS_WATCH_VALUE);
      });
}

}  // namespace murmel_app::ui::settings
