/*
 * Scans a row's colour slots for the linear flag and stops at the first hit, since one is enough
 * to set the bit.
 */
#include "framework/gpu_render/material_table/colour.h"

namespace vesk_render {

std::uint32_t linear_colour_word(std::uint32_t word, const MaterialRow& row) {
  for (std::uint32_t slot : kColourSlots) {
    if ((row.get_u32(slot_texel(slot) + 1, 3) & kSlotFlagLinear) != 0) {
      return (word & ~kLinearColourBit) | kLinearColourBit;
    }
  }
  return word & ~kLinearColourBit;
}

}  // namespace vesk_render
