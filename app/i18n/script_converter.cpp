/*
 * Runs catalog texts through OpenCC, in one step for Simplified and in two for Taiwan.
 */
#include "app/i18n/script_converter.h"

namespace murmel_app::i18n {

using murmel::ChineseVariant;

OpenccScriptConverter::OpenccScriptConverter()
    : first_step_({"", "hk2t.json", "hk2s.json"}), taiwan_second_step_({"", "t2tw.json", ""}) {}

std::string OpenccScriptConverter::convert(std::string_view text, ScriptVariant variant) const {
  if (variant == ScriptVariant::Simplified) return first_step_.convert(text, ChineseVariant::Cn);
  // The inner call must come first: it replaces Hong Kong forms such as 衞, which the second step
  // does not start from.
  return taiwan_second_step_.convert(first_step_.convert(text, ChineseVariant::Tw), ChineseVariant::Tw);
}

const ScriptConverter& interface_script_converter() {
  static const OpenccScriptConverter converter;
  return converter;
}

}  // namespace murmel_app::i18n
