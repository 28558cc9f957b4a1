#pragma once
// The Hong Kong localizer with the keys of its catalog, read once together, and the table of
// the keys looked up so far.
//
// Only a key of the catalog is ever handed to the localizer or stored in the table. The service
// and the windows also pass texts with variable details (error texts, device names) through the
// lookup; asking the localizer about such a text would file its parse in the localizer's source
// cache for good, and storing it would keep it too, so a long run would grow without bound.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/i18n/key_table.h"
#include "framework/locale/message.h"

namespace murmel_app::i18n {

class HongKongCatalog {
 public:
  // Loads `catalog_text` (stopping the program when it cannot be read) with "zh-Hant-HK" active.
  explicit HongKongCatalog(std::string_view catalog_text);

  // The Hong Kong text of `source`, or nothing when the catalog has no text that differs from it.
  std::optional<std::string> lookup(std::string_view source) const;
  bool has_key(std::string_view catalog_key) const { return keys_.contains(catalog_key); }

  const vesk_locale::Localizer& localizer() const { return *localizer_; }
  std::size_t stored_keys() const { return looked_up_.size(); }

 private:
  std::shared_ptr<const vesk_locale::Localizer> localizer_;
  TextSet keys_;
  mutable KeyTable looked_up_;
};

}  // namespace murmel_app::i18n
