#pragma once
// The font vocabulary that styles carry: which family to try, as an alias of the thread's font
// stack, an installed family or a generic name. Font family resolution decides what each stands for.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vesk_text {

enum class GenericFamily : std::uint8_t {
  SystemUi,
  AppleSystem,
  BlinkMacSystemFont,
  UiSansSerif,
  UiMonospace,
  SansSerif,
  Serif,
  Monospace,
};

// Tags in this order: 0 Alias, 1 Installed, 2 Generic.
struct FontFamily {
  struct Alias {
    std::string name;
    bool operator==(const Alias&) const = default;
  };
  struct Installed {
    std::string name;
    bool operator==(const Installed&) const = default;
  };
  struct Generic {
    GenericFamily family = GenericFamily::SystemUi;
    bool operator==(const Generic&) const = default;
  };
  std::variant<Alias, Installed, Generic> value;
  bool operator==(const FontFamily&) const = default;
};

// The ordered families to try.
struct FontFamilyList {
  std::vector<FontFamily> families;
  bool operator==(const FontFamilyList&) const = default;
};

std::string_view generic_family_name(GenericFamily family);

// Text forms: SansSerif; Alias("Inter"); FontFamilyList([Alias("Inter"), Generic(SansSerif)]).
// Stack names are hashed from this text, so it lists every family with its kind.
void text_form(GenericFamily family, std::string& out);
void text_form(const FontFamily& family, std::string& out);
void text_form(const FontFamilyList& list, std::string& out);

}  // namespace vesk_text
