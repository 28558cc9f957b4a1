/*
 * Picks the text to show for a language byte: English bytes return the source, Chinese bytes go to
 * the one Hong Kong catalog, and bytes 3 and 4 then pass the result through the script converter.
 * Plain texts take localize_ui_text, messages with arguments take translate_ui_message, and both
 * share one catalog object built on first use. The process-wide localizer set at start-up is a
 * separate object that these functions do not read.
 */
#include "app/i18n/interface_language.h"

#include <fmt/format.h>

#include "app/i18n/embedded_catalog.h"
#include "app/i18n/hong_kong_catalog.h"
#include "framework/base/fatal.h"
#include "framework/locale/catalog.h"
#include "framework/locale/catalog_key.h"
#include "framework/locale/global.h"

namespace murmel_app::i18n {
namespace {

using vesk_locale::Localizer;
using vesk_locale::MessageRequest;

const HongKongCatalog& hong_kong_catalog() {
  // Built once even when several threads ask first; later calls only return it.
  static const HongKongCatalog catalog(embedded_catalog_text());
  return catalog;
}

bool is_chinese(std::uint8_t language) { return language >= 2 && language <= 4; }

// Byte 2 gives nothing because the catalog texts are already in Hong Kong form and need no
// conversion.
std::optional<ScriptVariant> variant_of(std::uint8_t language) {
  if (language == 3) return ScriptVariant::Taiwan;
  if (language == 4) return ScriptVariant::Simplified;
  return std::nullopt;
}

}  // namespace

std::shared_ptr<Localizer> load_catalogs_from(std::string_view catalog_text) {
  auto localizer = std::make_shared<Localizer>(std::string(SOURCE_LOCALE));
  if (auto loaded = vesk_locale::load_catalog(*localizer, HONG_KONG_LOCALE, catalog_text); !loaded) {
    vesk::fatal(fmt::format("the embedded i18n catalogs are invalid ({}); run `vesk assets check`", loaded.error()));
  }
  return localizer;
}

std::shared_ptr<Localizer> load_catalogs() { return load_catalogs_from(embedded_catalog_text()); }

const Localizer& hong_kong_localizer() { return hong_kong_catalog().localizer(); }

const Localizer& english_localizer() {
  static const Localizer localizer{std::string(SOURCE_LOCALE)};
  return localizer;
}

std::string_view interface_locale(murmel::InterfaceLanguage language) {
  return is_chinese(static_cast<std::uint8_t>(language)) ? HONG_KONG_LOCALE : SOURCE_LOCALE;
}

void install_interface_localizer(murmel::InterfaceLanguage language) {
  // A localizer of its own, so setting its locale leaves the one behind hong_kong_localizer on
  // zh-Hant-HK.
  auto localizer = load_catalogs();
  localizer->set_locale(interface_locale(language));
  vesk_locale::install_localizer(std::move(localizer));
}

std::optional<std::string> catalog_lookup(std::string_view source) { return hong_kong_catalog().lookup(source); }

std::string localize_ui_text(std::uint8_t language, std::string_view source, const HongKongCatalog& catalog,
                             const ScriptConverter& converter) {
  if (!is_chinese(language)) return std::string(source);
  auto text = catalog.lookup(source);
  // Returns before the conversion, so a text without a translation, such as an error message,
  // stays exactly as given even for bytes 3 and 4.
  if (!text) return std::string(source);
  if (const auto variant = variant_of(language)) return converter.convert(*text, *variant);
  return std::move(*text);
}

std::string localize_ui_text(std::uint8_t language, std::string_view source, const ScriptConverter& converter) {
  return localize_ui_text(language, source, hong_kong_catalog(), converter);
}

std::string localize_ui_text(std::uint8_t language, std::string_view source) {
  return localize_ui_text(language, source, hong_kong_catalog(), interface_script_converter());
}

std::string translate_ui_message(std::uint8_t language, const MessageRequest& message,
                                 const ScriptConverter& converter) {
  if (!is_chinese(language)) return english_localizer().translate(message);
  // A message the catalog lacks formats to its English source either way; the English
  // localizer's cache takes it, so the Hong Kong one keeps only catalog texts.
  const auto& catalog = hong_kong_catalog();
  // The key is made from the text and its context, not from the text alone. A verbatim request
  // goes to the catalog localizer without this check.
  const bool catalogued = message.verbatim || catalog.has_key(vesk_locale::catalog_key(message.text, message.context));
  auto text = catalogued ? catalog.localizer().translate(message) : english_localizer().translate(message);
  // Runs on the finished text, so argument values filled into the message go through the converter
  // too.
  if (const auto variant = variant_of(language)) return converter.convert(text, *variant);
  return text;
}

std::string translate_ui_message(std::uint8_t language, const MessageRequest& message) {
  return translate_ui_message(language, message, interface_script_converter());
}

std::size_t key_table_size() { return hong_kong_catalog().stored_keys(); }

}  // namespace murmel_app::i18n
