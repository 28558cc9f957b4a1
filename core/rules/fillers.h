#pragma once
// Hesitations that dictation drops, and the Cantonese characters that mark colloquial writing.
#include <array>
#include <string_view>

namespace murmel {

// Dropped when they make up a whole clause ("I like it" keeps its "like").
inline constexpr std::array<std::string_view, 7> SOFT_FILLERS = {"啊", "呀", "吖", "那个", "那個", "you know", "like"};

// Dropped wherever they stand as a word of their own, compared lower-cased.
inline constexpr std::array<std::string_view, 9> HARD_FILLERS = {"um", "umm", "uh", "uhh", "uhm",
                                                                 "er", "erm", "hmm", "mm"};

// A word made of these characters alone is a hesitation too ("嗯", "呃呃").
inline constexpr std::array<char32_t, 5> FILLER_CHARACTERS = {U'呃', U'嗯', U'誒', U'额', U'呣'};

// Characters of spoken Cantonese that written Chinese does not use.
inline constexpr std::array<char32_t, 21> CANTONESE_COLLOQUIAL_CHARACTERS = {
    U'嘅', U'咗', U'喺', U'哋', U'唔', U'嘢', U'冇', U'佢', U'睇', U'啲', U'咁',
    U'嚟', U'乜', U'嗰', U'嘞', U'囉', U'㗎', U'喎', U'噉', U'俾', U'畀'};

}  // namespace murmel
