#pragma once
// The one Gaussian-blur approximation every blurred thing is drawn with: three successive box
// filters whose widths approximate a Gaussian of the requested sigma. The GPU renderer's blur passes
// and the effects' blur reach use the same three widths, so both painters spread colour equally far.
//
// A blur buffer is width x height pixels, row-major, each pixel four floats (r, g, b, a) with the
// colour premultiplied by alpha. The scale of the values does not matter to the blur.
//
// Numbers: f32 throughout, built with -ffp-contract=off so no multiply-add is fused and CPU and GPU
// widths agree bit for bit; half away from zero is std::round; float to integer goes through
// vesk::saturating_cast.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vesk_ui {

struct BlurPixel {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  bool operator==(const BlurPixel&) const = default;
};

// Three odd widths, one per box pass.
struct BoxWidths {
  std::array<std::uint32_t, 3> widths{};
  bool operator==(const BoxWidths&) const = default;
};

// The box widths for sigma, in f32 arithmetic. The numbers become integers through saturating casts
// (a NaN gives 0), so a NaN sigma gives (3, 3, 3) and a huge one the largest widths rather than
// wrapped ones; the blur itself and the blur reach skip sigmas that are not finite and positive.
BoxWidths gaussian_box_sizes(float sigma);

// A backdrop or tilt-shift blur held to what a target of width x height can show: its larger side.
// Past it the result is as good as the target's mean colour, while the box passes cost more the
// larger the radius, so a huge radius would never finish. Other values pass through unchanged (the
// callers draw nothing for them).
float blur_within_target(float sigma, std::uint32_t width, std::uint32_t height);

// Blurs the buffer in place: per pass a horizontal then a vertical sweep (H1 V1 H2 V2 H3 V3), each
// O(1) per pixel whatever the radius. A sigma that is not finite and greater than 0 changes nothing.
// A buffer whose length is not width x height is a programming error and stops the program.
void blur_premul(std::span<BlurPixel> buffer, std::uint32_t width, std::uint32_t height, float sigma);

// A clipped rectangle of a canvas and its pixels in the blur-buffer format.
struct BlurRegion {
  std::uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<BlurPixel> pixels;  // w x h, row-major
  bool operator==(const BlurRegion&) const = default;
};

// The rectangle of a packed RGBA8 buffer (`stride` pixels a row; 0 counts as 1), cut to the buffer,
// premultiplied and kept in 0..255; nothing when the cut rectangle is empty.
std::optional<BlurRegion> blur_region_extract(std::span<const std::uint8_t> rgba, std::uint32_t stride,
                                              std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

// The two blur levels a tilt-shift blends between: the region's pixels blurred at 0.5 x blur and at
// 1 x blur.
std::pair<std::vector<BlurPixel>, std::vector<BlurPixel>> tilt_shift_levels(const BlurRegion& region, float blur);

}  // namespace vesk_ui
