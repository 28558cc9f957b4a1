/*
 * Builds a default settings record, then overwrites its two locale-dependent fields, both derived
 * from the same locale text.
 */
#include "core/settings/settings.h"

#include "core/settings/languages.h"

namespace murmel {

Settings Settings::for_locale(std::string_view locale) {
  Settings settings;
  settings.interface_language = interface_language_for_locale(locale);
  settings.languages = default_languages_for_locale(locale);
  return settings;
}

}  // namespace murmel
