#pragma once
// Loading a catalog file into a Localizer: every translation must parse, and may read only
// variables that its source message declares. The first problem stops the load and leaves the
// Localizer as it was.
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "framework/json/json.h"
#include "framework/locale/message.h"
#include "framework/locale/mf2.h"

namespace vesk_locale {

struct CatalogError {
  // The text is not a catalog-1 object.
  struct Json {
    vesk_json::JsonError error;
    bool operator==(const Json&) const = default;
  };
  // A translation does not parse.
  struct Message {
    std::string key;
    Mf2Error error;
    bool operator==(const Message&) const = default;
  };
  // A translation reads variables that its source does not (names without `$`, ascending).
  struct UndeclaredVariable {
    std::string key;
    std::vector<std::string> variables;
    bool operator==(const UndeclaredVariable&) const = default;
  };

  std::variant<Json, Message, UndeclaredVariable> detail;
  bool operator==(const CatalogError&) const = default;
};

// "catalog is not valid JSON of the catalog-1 shape: <reader message>",
// "message `<key>`: <message> (at character <n>)", or
// "message `<key>`: the translation reads $a, $b but the source text does not declare it".
std::string fmt_catalog_error(const CatalogError& error);
inline std::string to_string(const CatalogError& error) { return fmt_catalog_error(error); }

// Reads `text` as a catalog file and files its translations under `locale_tag` (the tag the
// caller ships it as; the file's own "locale" must be there but does not decide), replacing any
// catalog that tag had.
std::expected<void, CatalogError> load_catalog(Localizer& localizer, std::string_view locale_tag,
                                               std::string_view text);

}  // namespace vesk_locale

template <>
struct fmt::formatter<vesk_locale::CatalogError> : fmt::formatter<std::string_view> {
  auto format(const vesk_locale::CatalogError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_locale::fmt_catalog_error(e), ctx);
  }
};
