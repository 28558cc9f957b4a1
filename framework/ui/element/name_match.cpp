/*
 * Compares a key with an entry's optional name; the SharedText form converts through text_of and
 * defers to the string_view form.
 */
#include "framework/ui/element/name_match.h"

namespace vesk_ui {

bool entry_has_name(std::string_view name, const std::optional<std::string>& entry_name) {
  return entry_name.has_value() && std::string_view(*entry_name) == name;
}

bool entry_has_name(const SharedText& name, const std::optional<std::string>& entry_name) {
  return entry_has_name(text_of(name), entry_name);
}

}  // namespace vesk_ui
