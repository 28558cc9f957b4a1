#pragma once
// Turns a Hong Kong Traditional Chinese interface text into Taiwan Traditional or Simplified
// script. Every input is a text of the Hong Kong catalog, so the conversions start from Hong Kong
// forms; characters outside the Chinese ideographs pass through unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/spelling/chinese_script.h"

namespace murmel_app::i18n {

enum class ScriptVariant : std::uint8_t { Taiwan = 1, Simplified = 2 };

class ScriptConverter {
 public:
  virtual ~ScriptConverter() = default;
  virtual std::string convert(std::string_view text, ScriptVariant variant) const = 0;
};

// OpenCC: Taiwan is "hk2t" then "t2tw", Simplified is "hk2s". The cleanup's "s2tw" and "t2s"
// start from other forms and leave Hong Kong variant characters (衞) as they are, hence a
// converter of its own. Converters are built on first use and kept; when OpenCC's data cannot be
// loaded the text comes back unchanged.
class OpenccScriptConverter final : public ScriptConverter {
 public:
  OpenccScriptConverter();
  std::string convert(std::string_view text, ScriptVariant variant) const override;

 private:
  // Only the Tw and Cn slots are used: the first step of each conversion, then Taiwan's second.
  murmel::OpenccChineseConverter first_step_;
  murmel::OpenccChineseConverter taiwan_second_step_;
};

// The converter the interface texts go through (process-wide, built on first use).
const ScriptConverter& interface_script_converter();

}  // namespace murmel_app::i18n
