#pragma once
// The interface language: every fixed text is written in English and is its own catalog key. One
// Hong Kong Traditional Chinese catalog is compiled in; Taiwan Traditional and Simplified are the
// Hong Kong texts converted by script.
//
// Language bytes are those of the settings: 0 en-GB and 1 en-US show the English texts, 2 zh-HK
// the catalog texts, 3 zh-TW and 4 zh-CN the catalog texts converted; any other byte shows English.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/i18n/script_converter.h"
#include "core/settings/settings.h"
#include "framework/locale/message.h"

namespace murmel_app::i18n {

class HongKongCatalog;

inline constexpr std::string_view HONG_KONG_LOCALE = "zh-Hant-HK";
inline constexpr std::string_view SOURCE_LOCALE = "en";

// A new Localizer for source locale "en" with the embedded catalog filed under "zh-Hant-HK". A
// catalog that cannot be read stops the program.
std::shared_ptr<vesk_locale::Localizer> load_catalogs();
// The same from the catalog text given, so that the stop can be shown on a broken text.
std::shared_ptr<vesk_locale::Localizer> load_catalogs_from(std::string_view catalog_text);

// Process-wide, built on first use: the catalog localizer with "zh-Hant-HK" active, and a
// localizer without catalogs that formats the English sources.
const vesk_locale::Localizer& hong_kong_localizer();
const vesk_locale::Localizer& english_localizer();

// The locale a Localizer is set to for an interface language: "en" or "zh-Hant-HK".
std::string_view interface_locale(murmel::InterfaceLanguage language);

// Start-up: a new catalog Localizer with the locale of `language` becomes the process-wide one.
void install_interface_localizer(murmel::InterfaceLanguage language);

// The Hong Kong text of an English text, or nothing when the catalog has no text that differs.
std::optional<std::string> catalog_lookup(std::string_view source);

// The text to show for an English text in the interface language `language`.
std::string localize_ui_text(std::uint8_t language, std::string_view source);
std::string localize_ui_text(std::uint8_t language, std::string_view source, const ScriptConverter& converter);
std::string localize_ui_text(std::uint8_t language, std::string_view source, const HongKongCatalog& catalog,
                             const ScriptConverter& converter);
inline std::string localize_ui_text(murmel::InterfaceLanguage language, std::string_view source) {
  return localize_ui_text(static_cast<std::uint8_t>(language), source);
}

// A message with arguments, formatted in the interface language. Never fails: a message that the
// catalog lacks comes back as its formatted source.
std::string translate_ui_message(std::uint8_t language, const vesk_locale::MessageRequest& message);
std::string translate_ui_message(std::uint8_t language, const vesk_locale::MessageRequest& message,
                                 const ScriptConverter& converter);

// How many texts the key table holds; it only ever holds keys of the embedded catalog.
std::size_t key_table_size();

}  // namespace murmel_app::i18n
