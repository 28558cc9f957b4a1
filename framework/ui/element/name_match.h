#pragma once
// Finding a focus scope or focus entry by key: an entry without a name matches nothing, not even
// the empty name.
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/element/element.h"

namespace vesk_ui {

bool entry_has_name(std::string_view name, const std::optional<std::string>& entry_name);
bool entry_has_name(const SharedText& name, const std::optional<std::string>& entry_name);

}  // namespace vesk_ui
