/*
 * Writes font family values as text by appending to the caller's string, which keeps what it
 * already held. The list form calls the family form for each entry, and that one calls the generic
 * form.
 */
#include "framework/text/font_family.h"

#include <array>
#include <string_view>

#include "framework/text/quoted_text.h"

namespace vesk_text {

std::string_view generic_family_name(GenericFamily family) {
  // Indexed by the enumerator's value, so the order must match GenericFamily: SansSerif is 5 and
  // picks the sixth name.
  static constexpr std::array<std::string_view, 8> kNames{
      "SystemUi", "AppleSystem", "BlinkMacSystemFont", "UiSansSerif",
      "UiMonospace", "SansSerif", "Serif", "Monospace",
  };
  const auto index = static_cast<std::size_t>(family);
  // A value cast from outside the enumeration, such as 8, gets a placeholder instead of reading
  // past the array.
  return index < kNames.size() ? kNames[index] : std::string_view("GenericFamily?");
}

void text_form(GenericFamily family, std::string& out) { out += generic_family_name(family); }

void text_form(const FontFamily& family, std::string& out) {
  if (const auto* alias = std::get_if<FontFamily::Alias>(&family.value)) {
    out += "Alias(";
    append_quoted(out, alias->name);
  } else if (const auto* installed = std::get_if<FontFamily::Installed>(&family.value)) {
    out += "Installed(";
    append_quoted(out, installed->name);
  } else {
    out += "Generic(";
    text_form(std::get<FontFamily::Generic>(family.value).family, out);
  }
  out.push_back(')');
}

void text_form(const FontFamilyList& list, std::string& out) {
  out += "FontFamilyList([";
  for (std::size_t i = 0; i < list.families.size(); ++i) {
    if (i > 0) out += ", ";
    text_form(list.families[i], out);
  }
  out += "])";
}

}  // namespace vesk_text
