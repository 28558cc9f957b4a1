#pragma once
// Self-corrections in dictated text ("scratch that", "我意思係"): when one is present the text is
// handed to the language model, which knows how to apply the correction.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace murmel {

inline constexpr std::array<std::string_view, 11> CHINESE_CORRECTION_MARKERS = {
    "唔係", "我意思係", "我嘅意思係", "講錯", "讲错", "更正", "不是", "我是说", "我是說", "說錯", "说错"};

inline constexpr std::array<std::string_view, 6> ENGLISH_CORRECTION_MARKERS = {
    "i mean", "sorry", "actually", "scratch that", "no wait", "i meant"};

// The markers found in `text`: the Chinese ones by plain substring search, then the English ones
// on the lower-cased text, each only where no ASCII letter or digit touches it on either side.
// Each marker appears at most once, in list order.
std::vector<std::string> find_correction_markers(std::string_view text);

}  // namespace murmel
