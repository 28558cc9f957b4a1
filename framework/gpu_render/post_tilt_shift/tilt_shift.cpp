/*
 * Derives band and blur values from camera settings, packs them for the shader, and runs the same
 * effect over an image in memory. `of` makes the object that the other methods read. `apply` asks
 * `radius_at` for a radius per pixel and `sample_bilinear` for each tap, feeds the horizontal
 * result to the vertical pass, and changes saturation last. The radius formula, tap weights and
 * uniform order are repeated in the WGSL, so a change here needs the same change there.
 */
#include "framework/gpu_render/post_tilt_shift/tilt_shift.h"

#include <algorithm>
#include <cmath>

namespace vesk_render {
namespace tilt_shift_file {

// Taps on each side of the centre one. The shader has its own 8 in `TAPS` and in its loop bounds.
constexpr int kTaps = 8;

using Texel = TiltShift::Texel;

// Linear filtering with clamp-to-edge addressing, as the "post" sampler does.
Texel sample_bilinear(const std::vector<Texel>& image, std::uint32_t width, std::uint32_t height, float u, float v) {
  // Texel centres lie at half positions: in an image 4 wide, u = 0.375 gives x = 1.0, which is
  // texel 1 with no blending.
  const float x = u * static_cast<float>(width) - 0.5f;
  const float y = v * static_cast<float>(height) - 0.5f;
  const float x0 = std::floor(x), y0 = std::floor(y);
  const float fx = x - x0, fy = y - y0;
  const auto at = [&](float px, float py) -> const Texel& {
    // Taps past the edge repeat the border texel. The size must not be zero here; `apply` ensures
    // that, as its loops do not run for an empty image.
    const int cx = std::clamp(static_cast<int>(px), 0, static_cast<int>(width) - 1);
    const int cy = std::clamp(static_cast<int>(py), 0, static_cast<int>(height) - 1);
    return image[static_cast<std::size_t>(cy) * width + static_cast<std::size_t>(cx)];
  };
  const Texel& a = at(x0, y0);
  const Texel& b = at(x0 + 1, y0);
  const Texel& c = at(x0, y0 + 1);
  const Texel& d = at(x0 + 1, y0 + 1);
  Texel out{};
  for (std::size_t k = 0; k < 4; ++k) {
    const float top = a[k] + (b[k] - a[k]) * fx;
    const float bottom = c[k] + (d[k] - c[k]) * fx;
    out[k] = top + (bottom - top) * fy;
  }
  return out;
}

}  // namespace tilt_shift_file

using namespace tilt_shift_file;

TiltShift TiltShift::of(const camera::TiltShiftSettings& s) {
  // A band width of 0.2 becomes 0.1 on each side of the centre line. Falloff passes through
  // unchanged, because `radius_at` applies its own lower limit.
  return {.centre_x = s.centre_x,
          .centre_y = s.centre_y,
          .angle = s.angle,
          .half_width = std::max(s.band_width, 0.0f) * 0.5f,
          .falloff = s.falloff,
          .largest_radius = std::max(s.blur_radius, 0.0f),
          .saturation = s.saturation};
}

std::array<float, 12> TiltShift::uniform(std::uint32_t width, std::uint32_t height) const {
  const float w = static_cast<float>(std::max(width, 1u));
  const float h = static_cast<float>(std::max(height, 1u));
  // Three vec4s in the order `band`, `blur`, `grade`. The sine and cosine are computed here once
  // instead of per pixel, and the shader does not read the last float.
  return {centre_x,         centre_y, half_width,       falloff,    largest_radius, w / h, std::sin(angle),
          std::cos(angle), saturation, w, h, 0.0f};
}

float TiltShift::radius_at(float u, float v, std::uint32_t width, std::uint32_t height) const {
  const float w = static_cast<float>(std::max(width, 1u));
  const float h = static_cast<float>(std::max(height, 1u));
  // Scaling x by the aspect ratio puts both axes in view heights, so turning the band does not
  // change its width.
  const float px = (u - centre_x) * (w / h);
  const float py = v - centre_y;
  // Distance from the line through the centre; at angle 0 this is just |v - centre_y|, a
  // horizontal band.
  const float across = std::fabs(-px * std::sin(angle) + py * std::cos(angle));
  const float past = std::max(across - half_width, 0.0f);
  // The lower limit avoids dividing by zero, so a falloff of 0 gives a nearly hard edge.
  const float t = std::clamp(past / std::max(falloff, 1e-4f), 0.0f, 1.0f);
  // With half width 0.1, falloff 0.2 and a point 0.2 away, t is 0.5 and the smooth step 0.5; a
  // largest radius of 0.01 at height 1080 then gives 5.4 pixels.
  return largest_radius * t * t * (3.0f - 2.0f * t) * h;
}

std::vector<Texel> TiltShift::apply(const std::vector<Texel>& image, std::uint32_t width, std::uint32_t height) const {
  const float w = static_cast<float>(std::max(width, 1u));
  const float h = static_cast<float>(std::max(height, 1u));
  const auto pass = [&](const std::vector<Texel>& src, bool vertical) {
    // Writing to a second image keeps later taps from reading pixels already blurred. `image` must
    // hold width × height texels.
    std::vector<Texel> out(src.size());
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / w;
        const float v = (static_cast<float>(y) + 0.5f) / h;
        const float radius = radius_at(u, v, width, height);
        // Pixels per tap, divided by the size along the blurred axis to get a UV step.
        const float step = vertical ? radius / kTaps / h : radius / kTaps / w;
        Texel sum{};
        float weights = 0.0f;
        for (int i = -kTaps; i <= kTaps; ++i) {
          const float k = static_cast<float>(i) / kTaps;
          // The standard deviation is a third of the radius, so the outermost taps weigh about
          // 0.011 against 1 at the centre.
          const float weight = std::exp(-4.5f * k * k);
          const float d = step * static_cast<float>(i);
          const Texel s = sample_bilinear(src, width, height, vertical ? u : u + d, vertical ? v + d : v);
          for (std::size_t c = 0; c < 4; ++c) sum[c] += s[c] * weight;
          weights += weight;
        }
        for (float& c : sum) c /= weights;
        out[static_cast<std::size_t>(y) * width + x] = sum;
      }
    }
    return out;
  };
  std::vector<Texel> result = pass(pass(image, false), true);
  if (saturation != 0.0f) {
    for (Texel& t : result) {
      const float luma = 0.2126f * t[0] + 0.7152f * t[1] + 0.0722f * t[2];
      // Saturation -1 leaves only the luma, and alpha is not touched.
      for (std::size_t c = 0; c < 3; ++c) t[c] = luma + (t[c] - luma) * (1.0f + saturation);
    }
  }
  return result;
}

}  // namespace vesk_render
