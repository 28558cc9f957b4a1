#pragma once
// One instanced quad of the UI program: 116 bytes, read by the GPU as instance-rate vertex
// attributes, so the layout below is a wire format (little-endian, no padding) and every offset
// is checked at compile time. The kind code picks the software canvas's pixel rule that the
// fragment stage applies inside the quad.
#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/gpu_render/ui_instance_kind.h"

namespace vesk_render {

// Bits of the flags word (`kind[1]`).
inline constexpr std::uint32_t F_MASK = 1;     // times the vector page's alpha at a signed offset
inline constexpr std::uint32_t F_NEAREST = 2;  // nearest image sampling instead of bilinear
inline constexpr std::uint32_t F_CLIPS = 4;    // times the coverage of the analytic clip chain
inline constexpr std::uint32_t F_MSDF_TRUE_DISTANCE = 8;  // K_MSDF: the field's alpha, dilated
inline constexpr std::uint32_t F_MSDF_GRADIENT = 16;      // K_MSDF: vertical colour gradient
inline constexpr std::uint32_t kEmissiveShift = 16;       // the intensity's f16 bits live above

struct UiInstance {
  std::array<float, 4> rect{};   // x0, y0, x1, y1 in device pixels
  std::array<float, 4> color{};  // straight RGBA
  std::array<float, 4> p0{};
  std::array<float, 4> p1{};
  std::array<float, 4> p2{};
  std::array<float, 4> p3{};
  // Kind code, flags, clip head or mask x offset, mask y offset.
  std::array<std::uint32_t, 4> kind{};
  float depth = 0.0f;
  bool operator==(const UiInstance&) const = default;
};

static_assert(sizeof(UiInstance) == 116);
static_assert(offsetof(UiInstance, rect) == 0);
static_assert(offsetof(UiInstance, color) == 16);
static_assert(offsetof(UiInstance, p0) == 32);
static_assert(offsetof(UiInstance, p1) == 48);
static_assert(offsetof(UiInstance, p2) == 64);
static_assert(offsetof(UiInstance, p3) == 80);
static_assert(offsetof(UiInstance, kind) == 96);
static_assert(offsetof(UiInstance, kind) + 4 == 100);
static_assert(offsetof(UiInstance, kind) + 8 == 104);
static_assert(offsetof(UiInstance, kind) + 12 == 108);
static_assert(offsetof(UiInstance, depth) == 112);

// Where a named image lives on the GPU, as the image resolver reports it.
struct ImagePlacement {
  enum class State : std::uint32_t { placed = 0, placed_with_display_size = 1, missing = 2 };
  State state = State::missing;
  float display_w = 0.0f, display_h = 0.0f;  // layout units, only with a display size
  std::uint32_t texture_index = 0;           // the batch's image id
  std::uint32_t origin_x = 0, origin_y = 0;  // texel origin in that texture
  std::uint32_t width = 0, height = 0;       // size in texels
  bool operator==(const ImagePlacement&) const = default;
};

}  // namespace vesk_render
