#pragma once
// The Hong Kong Traditional Chinese catalog of the interface texts, as the build compiled it in
// (catalog-1 JSON; every key is the English text itself).
#include <string_view>

namespace murmel_app::i18n {

std::string_view embedded_catalog_text();

}  // namespace murmel_app::i18n
