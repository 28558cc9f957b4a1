/*
 * Reads the catalog text twice, into a localizer and into a key set, and answers a lookup only
 * when the set holds the text.
 */
#include "app/i18n/hong_kong_catalog.h"

#include "app/i18n/interface_language.h"
#include "framework/locale/catalog_file.h"

namespace murmel_app::i18n {

HongKongCatalog::HongKongCatalog(std::string_view catalog_text) {
  auto localizer = load_catalogs_from(catalog_text);
  localizer->set_locale(HONG_KONG_LOCALE);
  localizer_ = std::move(localizer);
  // The load above has read the same text, so this read does not fail.
  if (auto file = vesk_locale::read_catalog_file(catalog_text)) {
    for (auto& [key, entry] : file->messages) keys_.insert(key);
  }
}

std::optional<std::string> HongKongCatalog::lookup(std::string_view source) const {
  if (!has_key(source)) return std::nullopt;
  const std::string& key = looked_up_.intern(source);
  auto text = localizer_->translate(vesk_locale::MessageRequest::message(key));
  // An entry equal to its key counts as no translation, so the caller shows the source without
  // script conversion.
  if (text == source) return std::nullopt;
  return text;
}

}  // namespace murmel_app::i18n
