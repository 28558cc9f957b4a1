#pragma once
// The installed face fontconfig picks for characters that none of a font stack's faces covers:
// the system-wide cascade a desktop applies, asked with the characters as a charset and the
// request's family, weight and slant as hints. The system configuration is loaded once per
// process, on the first question.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/text/font_family_provider.h"

namespace vesk_text {

struct SystemFaceQuery {
  std::u32string characters;  // every one must be covered
  std::string family;         // the family the text asked for; empty for fontconfig's default
  std::uint16_t weight = 400;  // OpenType weight
  bool italic = false;
};

// The best face fontconfig matches, only when its charset holds every character; nothing when no
// installed face does or the configuration cannot be loaded.
std::optional<FontFaceHandle> system_face_for(const SystemFaceQuery& query);

}  // namespace vesk_text
