#pragma once
// The settings watch: the one place where the settings window's edits become a saved record.
// A computed text Signal whose value never changes; each run composes a whole `Settings` from the
// record the body started from and the edit Signals, and sends it to the service when it differs
// from the record sent last.
#include <span>
#include <string>
#include <vector>

#include "app/service/ui_handle.h"
#include "app/ui/settings/settings_edits.h"
#include "core/settings/settings.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr std::string_view SETTINGS_WATCH_VALUE = "settings-watch";

// The spoken-language list for the catalogue flags: the base codes that are switched on, in the
// base order, then the other switched-on codes in catalogue order. Nothing switched on keeps the
// base list, so dictation never loses every language.
std::vector<std::string> merged_languages(std::span<const std::string> base, std::span<const bool> flags);

// `base` with every edited field replaced by its Signal's value (all reads tracked).
murmel::Settings compose_settings(const murmel::Settings& base, const SettingsEdits& edits);

// The watch over `edits`, under the current owner. Nothing runs until the Signal is read.
vesk_ui::Signal<std::string> settings_watch(murmel::Settings base, SettingsEdits edits, UiHandle handle);

}  // namespace murmel_app::ui::settings
