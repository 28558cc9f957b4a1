#pragma once
// The safe-area wrapper the host puts around a surface's root when the platform reports insets
// (notches, rounded corners, system bars): the content is padded away from them while the root's
// background still fills the whole window.
#include <array>
#include <string_view>

#include "framework/ui/element/element.h"

namespace vesk_ui {

inline constexpr std::string_view kSafeAreaName = "vesk_safe_area";
inline constexpr std::string_view kSafeAreaInputMessage = "safe-area input is a resolved Component tree";

// Insets: left, top, right, bottom; negative ones count as 0. Without any inset the converted root
// comes back as it is. Stops when the tree still carries one-shot component parts.
Element wrap_safe_area(const Element& component_tree, std::array<float, 4> insets);

}  // namespace vesk_ui
