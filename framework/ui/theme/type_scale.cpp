/*
 * Looks up a type role by name and returns a copy; a further role stored under one of the five
 * fixed names is not reached.
 */
#include "framework/ui/theme/type_scale.h"

namespace vesk_ui::theme {

std::optional<TypeRole> type_scale_role(const TypeScale& scale, std::string_view name) {
  if (name == "display") return scale.display;
  if (name == "app") return scale.app;
  if (name == "body") return scale.body;
  if (name == "label") return scale.label;
  if (name == "caption") return scale.caption;
  if (const auto found = scale.further.find(name); found != scale.further.end()) return found->second;
  return std::nullopt;
}

}  // namespace vesk_ui::theme
