#pragma once
// The attribute filters: quantised values turned back into their final form, in place, after the
// vertex codec. Each works on (bytes / element size) whole elements and leaves any rest alone.
// Results are rounded half away from zero (the colour filter adds one half) and stored as the
// low 8 or 16 bits of the saturated 32-bit integer.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vesk_assets::meshopt {

// Element size 4 (signed 8-bit x, y, z, w) or 8 (signed 16-bit): x, y, z become a unit vector
// scaled to the component range; w is kept.
void unpack_octahedral(std::span<std::uint8_t> data, std::size_t stride);
// Element size 8: three signed 16-bit components and a fourth holding the scale and the index of
// the component that was dropped, which is rebuilt.
void unpack_quaternion(std::span<std::uint8_t> data);
// Every 32-bit word: a signed 24-bit mantissa and a signed 8-bit exponent become a float.
void unpack_exponential(std::span<std::uint8_t> data);
// Element size 4 (8-bit) or 8 (16-bit): Y, Co, Cg and a width-tagged A become R, G, B, A.
void unpack_color(std::span<std::uint8_t> data, std::size_t stride);

}  // namespace vesk_assets::meshopt
