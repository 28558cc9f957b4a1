#pragma once
// Bit 31 of a material's pipeline feature word: set when one of its colour maps holds linear data,
// so that the pipeline of that word skips the sRGB decode for those maps.
#include <cstdint>

#include "framework/gpu_render/material_table/material_row.h"

namespace vesk_render {

inline constexpr std::uint32_t kLinearColourBit = 0x80000000u;

// The colour slots, in the order they are checked.
inline constexpr std::uint32_t kColourSlots[] = {0, 4, 6, 10, 14, 15, 16};

// `word` with bit 31 set when a colour slot of `row` has the linear flag, cleared otherwise.
std::uint32_t linear_colour_word(std::uint32_t word, const MaterialRow& row);

}  // namespace vesk_render
