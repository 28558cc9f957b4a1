#pragma once
// The shader features a material needs, as the mask that picks its pipeline variant and is
// stored in its material-table row.
#include <cstdint>

#include "framework/render/material/material.h"

namespace vesk_render::material {

namespace feature_bit {
inline constexpr std::uint32_t kUnlit = 0x001;
inline constexpr std::uint32_t kAlphaMask = 0x002;
inline constexpr std::uint32_t kAlphaBlend = 0x004;
inline constexpr std::uint32_t kDoubleSided = 0x008;
// The four lobes below only for a lit surface without toon shading.
inline constexpr std::uint32_t kClearcoat = 0x010;
inline constexpr std::uint32_t kSheen = 0x020;
inline constexpr std::uint32_t kTransmission = 0x040;
inline constexpr std::uint32_t kVolume = 0x080;  // only with kTransmission
inline constexpr std::uint32_t kToon = 0x100;    // lit surfaces only
// Neither lighting nor toon matters; an outline is not drawn around a blended or transmissive
// surface.
inline constexpr std::uint32_t kOutline = 0x200;
inline constexpr std::uint32_t kProcedural = 0x400;
}  // namespace feature_bit

// A NaN factor, thickness or width counts as not above 0.
std::uint32_t material_feature_bits(const Material& material);

}  // namespace vesk_render::material
