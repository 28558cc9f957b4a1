#pragma once
// The Languages page: the interface language, the languages the user speaks and up to three
// languages the Translate mode writes into. It writes only the window's edits.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/settings/settings_body.h"
#include "app/ui/settings/settings_controls.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr std::size_t MAX_TRANSLATE_TARGETS = 3;

struct TranslateLanguage {
  std::string_view code;
  std::string_view name;  // shown through the interface-language texts
};
extern const std::array<TranslateLanguage, 9> TRANSLATE_LANGUAGES;

// The target's shown name: its table name in the interface language, else the code itself.
std::string translate_language_name(std::string_view code, std::uint8_t language);

// The translate languages not in `shown`, in table order, for the add picker.
std::vector<SelectOption> translate_options(const std::vector<std::string>& shown, std::uint8_t language);

// Appends `code` unless it is listed already or the list is full; notifies in every case.
void add_translate_target(const vesk_ui::Signal<std::vector<std::string>>& targets, const std::string& code);
// Removes every entry equal to `code`; notifies in every case.
void remove_translate_target(const vesk_ui::Signal<std::vector<std::string>>& targets, const std::string& code);

// The chips of `shown` (or "No languages yet") and, below three, the "translate.add" picker.
vesk_ui::Element translate_targets_block(const std::vector<std::string>& shown,
                                         vesk_ui::Signal<std::vector<std::string>> targets,
                                         const view::WindowPalette& palette, std::uint8_t language);

// The whole page in its frame.
vesk_ui::Element languages_page(const PageContext& context);

}  // namespace murmel_app::ui::settings
