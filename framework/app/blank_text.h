#pragma once
// Whether a label, title or name holds nothing but Unicode white space.
#include <string_view>

#include "framework/base/white_space.h"

namespace vesk_app {

inline bool is_blank(std::string_view text) { return vesk::trim_white_space(text).empty(); }

}  // namespace vesk_app
