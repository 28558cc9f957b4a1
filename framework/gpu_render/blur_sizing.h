#pragma once
// How far a blur reaches and how large its work textures must be: the UI encoder grows clip and
// damage rectangles by the reach and sizes the blur work textures once per frame for all of its
// blur jobs, before it records any of them.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "framework/gpu_render/pixel_rect.h"

namespace vesk_render {

// One blur request attached to a UI pass, run after the pass's draws.
struct BlurJob {
  std::uint32_t kind = 0;         // 0 copy the sharp pixels, 1 blur
  float radius = 0.0f;            // the sigma
  std::uint64_t result_slot = 0;  // which of the blurs (0 or 1) holds the result
  PixelRect region;               // of the target
  bool operator==(const BlurJob&) const = default;
};

inline constexpr std::uint32_t blur_job_copy = 0;
inline constexpr std::uint32_t blur_job_blur = 1;

// The pixels a three-box blur of `sigma` spreads colour: the sum of the three box radii, less the
// last non-zero one, plus 1; 0 when no box reaches past its own texel.
std::uint32_t box_blur_margin(float sigma);

// The work-texture size that holds every blur job of `slot` at 1 / factor resolution (factor 0
// as 1): per axis the largest ceil(extent / factor), at least 1; nothing without such a job.
std::optional<std::pair<std::uint32_t, std::uint32_t>> blur_work_extent(std::span<const BlurJob> jobs,
                                                                        std::uint64_t slot, std::uint32_t factor);

}  // namespace vesk_render
