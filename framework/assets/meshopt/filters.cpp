/*
 * Rewrites decoded vertex attributes in place, element by element, from a compact stored form to
 * the values the renderer uses. Every filter follows one path: load the little-endian components,
 * compute in float or integer, then store over the same bytes. Since input and output share
 * memory, a filter must read each component it needs before storing over it. The octahedral and
 * colour filters pick 8-bit or 16-bit components from the stride, while the other two have a fixed
 * element size.
 */
#include "framework/assets/meshopt/filters.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "framework/base/saturating.h"

namespace vesk_assets::meshopt {
namespace {

std::int32_t filter_round_half_away(float v) { return vesk::saturating_cast<std::int32_t>(v >= 0.0f ? v + 0.5f : v - 0.5f); }
std::int32_t filter_round_half_up(float v) { return vesk::saturating_cast<std::int32_t>(v + 0.5f); }

// Component `k` of an element of 8-bit or 16-bit little-endian components.
template <class Component>
Component load_filter_component(const std::uint8_t* element, std::size_t k) {
  Component c;
  // Copied bytewise because the element pointer carries no alignment guarantee for a 16-bit or
  // 32-bit read.
  std::memcpy(&c, element + k * sizeof(Component), sizeof(Component));
  if constexpr (std::endian::native == std::endian::big) c = std::byteswap(c);
  return c;
}

// Going through the unsigned type lets one signed instantiation store unsigned results too: a
// colour value of 255 written as std::int8_t leaves the byte 0xFF. Values outside the component's
// width wrap rather than clamp.
template <class Component>
void store_filter_component(std::uint8_t* element, std::size_t k, std::int32_t value) {
  // The low bits of the integer, as the stored component.
  auto c = static_cast<Component>(static_cast<std::make_unsigned_t<Component>>(static_cast<std::uint32_t>(value)));
  if constexpr (std::endian::native == std::endian::big) c = std::byteswap(c);
  std::memcpy(element + k * sizeof(Component), &c, sizeof(Component));
}

template <class Component>
void unpack_octahedral_as(std::span<std::uint8_t> data) {
  constexpr std::size_t size = 4 * sizeof(Component);
  constexpr float max = sizeof(Component) == 1 ? 127.0f : 32767.0f;
  for (std::size_t at = 0; at + size <= data.size(); at += size) {
    std::uint8_t* e = data.data() + at;
    float x = load_filter_component<Component>(e, 0);
    float y = load_filter_component<Component>(e, 1);
    float z = load_filter_component<Component>(e, 2);
    // The stored z acts as the value of 1.0 for this element, so subtracting |x| and |y| recovers
    // the octahedron's height. A negative height means the lower half, whose x and y were folded
    // outward; adding t for positive and subtracting it for negative ones folds them back. With
    // 8-bit x=100, y=60, z=127, the height is -33, x becomes 67 and y 27; scaling to length 127
    // then stores 107, 43, -53.
    z = z - std::fabs(x) - std::fabs(y);
    const float t = z < 0.0f ? z : 0.0f;
    x = x >= 0.0f ? x + t : x - t;
    y = y >= 0.0f ? y + t : y - t;
    const float s = max / std::sqrt(x * x + y * y + z * z);
    store_filter_component<Component>(e, 0, filter_round_half_away(x * s));
    store_filter_component<Component>(e, 1, filter_round_half_away(y * s));
    store_filter_component<Component>(e, 2, filter_round_half_away(z * s));
  }
}

template <class Component>
void unpack_color_as(std::span<std::uint8_t> data) {
  using Unsigned = std::make_unsigned_t<Component>;
  constexpr std::size_t size = 4 * sizeof(Component);
  constexpr float max = sizeof(Component) == 1 ? 255.0f : 65535.0f;
  for (std::size_t at = 0; at + size <= data.size(); at += size) {
    std::uint8_t* e = data.data() + at;
    // Y is zero-extended because it is unsigned, while Co and Cg keep their sign.
    const std::int32_t y = static_cast<Unsigned>(load_filter_component<Component>(e, 0));
    const std::int32_t co = load_filter_component<Component>(e, 1);
    const std::int32_t cg = load_filter_component<Component>(e, 2);
    const std::uint32_t a = static_cast<Unsigned>(load_filter_component<Component>(e, 3));
    // The highest set bit of A marks the bit width, and smearing it downwards gives the largest
    // value of that width. The last shift matters only for 16-bit components.
    std::uint32_t width_mask = a;
    width_mask |= width_mask >> 1;
    width_mask |= width_mask >> 2;
    width_mask |= width_mask >> 4;
    width_mask |= width_mask >> 8;
    // Removes the marker bit, shifts the remaining alpha bits up and repeats the lowest one to
    // fill the gap. For A = 0x16 the mask is 0x1F and alpha is 12, which scales by 255/31 to 99.
    const std::uint32_t alpha = (a & 1u) | ((2u * a) & width_mask);
    const float scale = max / static_cast<float>(width_mask);
    store_filter_component<Component>(e, 0, filter_round_half_up(static_cast<float>(y + co - cg) * scale));
    store_filter_component<Component>(e, 1, filter_round_half_up(static_cast<float>(y + cg) * scale));
    store_filter_component<Component>(e, 2, filter_round_half_up(static_cast<float>(y - co - cg) * scale));
    store_filter_component<Component>(e, 3, filter_round_half_up(static_cast<float>(alpha) * scale));
  }
}

}  // namespace

// A stride other than 4 or 8 leaves the data untouched and reports nothing, so the caller has to
// check it first.
void unpack_octahedral(std::span<std::uint8_t> data, std::size_t stride) {
  if (stride == 4) unpack_octahedral_as<std::int8_t>(data);
  if (stride == 8) unpack_octahedral_as<std::int16_t>(data);
}

void unpack_quaternion(std::span<std::uint8_t> data) {
  for (std::size_t at = 0; at + 8 <= data.size(); at += 8) {
    std::uint8_t* e = data.data() + at;
    const std::int16_t c3 = load_filter_component<std::int16_t>(e, 3);
    // The low two bits hold the index of the dropped component, so they are set to restore the
    // scale, which also keeps the divisor nonzero. For 2046 the scale is 2047 and the index is 2.
    // A component equal to the scale then means 1/sqrt(2), the most any component but the largest
    // can reach in a unit quaternion.
    const auto sf = static_cast<std::int16_t>(c3 | 3);
    const float ss = 0.70710677f / static_cast<float>(sf);
    const float x = static_cast<float>(load_filter_component<std::int16_t>(e, 0)) * ss;
    const float y = static_cast<float>(load_filter_component<std::int16_t>(e, 1)) * ss;
    const float z = static_cast<float>(load_filter_component<std::int16_t>(e, 2)) * ss;
    const float ww = 1.0f - x * x - y * y - z * z;
    // Rounding can push the remainder slightly below zero, and the clamp keeps the square root
    // from giving NaN.
    const float w = std::sqrt(ww >= 0.0f ? ww : 0.0f);
    const std::size_t q = static_cast<std::size_t>(c3 & 3);
    // The three stored components follow the rebuilt one cyclically: with q = 2 they go to slots
    // 3, 0 and 1, and w goes to slot 2.
    store_filter_component<std::int16_t>(e, (q + 1) % 4, filter_round_half_away(x * 32767.0f));
    store_filter_component<std::int16_t>(e, (q + 2) % 4, filter_round_half_away(y * 32767.0f));
    store_filter_component<std::int16_t>(e, (q + 3) % 4, filter_round_half_away(z * 32767.0f));
    store_filter_component<std::int16_t>(e, q, filter_round_half_up(w * 32767.0f));
  }
}

void unpack_exponential(std::span<std::uint8_t> data) {
  for (std::size_t at = 0; at + 4 <= data.size(); at += 4) {
    std::uint8_t* e = data.data() + at;
    const auto word = static_cast<std::uint32_t>(load_filter_component<std::int32_t>(e, 0));
    // Shifting up and back down copies bit 23 into the top byte, which sign-extends the mantissa:
    // 0x00FFFFFF becomes -1.
    const std::int32_t mantissa = static_cast<std::int32_t>(word << 8) >> 8;
    const std::int32_t exponent = static_cast<std::int8_t>(word >> 24);
    // Builds the power of two directly from its float bits, which holds for exponents from -126 to
    // 127. The word 0xFE000005 has mantissa 5 and exponent -2, so it becomes 5 * 0.25 = 1.25.
    const float factor = std::bit_cast<float>(static_cast<std::uint32_t>(exponent + 127) << 23);
    const float value = static_cast<float>(mantissa) * factor;
    store_filter_component<std::int32_t>(e, 0, std::bit_cast<std::int32_t>(value));
  }
}

void unpack_color(std::span<std::uint8_t> data, std::size_t stride) {
  if (stride == 4) unpack_color_as<std::int8_t>(data);
  if (stride == 8) unpack_color_as<std::int16_t>(data);
}

}  // namespace vesk_assets::meshopt
