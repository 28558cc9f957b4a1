#pragma once
// The CJK class of a locale, which orders the fallback faces: Han characters look different in
// Hong Kong, Taiwan, mainland China, Japan and Korea.
#include <cstdint>
#include <string_view>

namespace vesk_text {

using CjkClass = std::uint8_t;
inline constexpr CjkClass kCjkHongKong = 0;
inline constexpr CjkClass kCjkTraditional = 1;
inline constexpr CjkClass kCjkSimplified = 2;
inline constexpr CjkClass kCjkJapanese = 3;
inline constexpr CjkClass kCjkKorean = 4;
inline constexpr CjkClass kCjkNone = 255;

CjkClass cjk_class_of_locale(std::string_view tag);

}  // namespace vesk_text
