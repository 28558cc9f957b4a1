#pragma once
// The user's choice of a space between Chinese, Japanese or Korean text and Latin letters or
// digits ("用 iPhone 打字" or "用iPhone打字").
#include <string>
#include <string_view>

#include "core/settings/settings.h"

namespace murmel {

// add: one space goes into every such boundary that has none; remove: the spaces (U+0020) standing
// in such a boundary are dropped; keep: the text is returned unchanged.
std::string apply_spacing(std::string_view text, Spacing spacing);

}  // namespace murmel
