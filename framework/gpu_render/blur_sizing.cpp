/*
 * Works out how far a three-box blur reaches from the widths of its boxes, and the largest work
 * size among the blur jobs that share a result slot.
 */
#include "framework/gpu_render/blur_sizing.h"

#include <algorithm>

#include "framework/gpu_render/gaussian_blur.h"
#include "framework/ui/paint/blur.h"

namespace vesk_render {

// Widths 5, 5 and 7 give radii 2, 2 and 3, so the margin is 7 - 3 + 1 = 5. The sum is 64-bit
// because three large radii can exceed 32 bits.
std::uint32_t box_blur_margin(float sigma) {
  const vesk_ui::BoxWidths boxes = vesk_ui::gaussian_box_sizes(sigma);
  std::uint64_t sum = 0;
  std::uint32_t last = 0;
  for (const std::uint32_t width : boxes.widths) {
    // Widths are at least 1 except for a saturated sigma; (0 - 1) / 2 must not wrap.
    const std::uint32_t radius = width == 0 ? 0 : (width - 1) / 2;
    sum += radius;
    if (radius != 0) last = radius;
  }
  if (last == 0) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum - last + 1, UINT32_MAX));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> blur_work_extent(std::span<const BlurJob> jobs,
                                                                        std::uint64_t slot, std::uint32_t factor) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> extent;
  for (const BlurJob& job : jobs) {
    if (job.kind != blur_job_blur || job.result_slot != slot) continue;
    const auto [w, h] = gaussian_blur_work_size(job.region, factor);
    // The axes grow independently: work sizes 100 x 20 and 30 x 80 give 100 x 80.
    extent = extent ? std::pair{std::max(extent->first, w), std::max(extent->second, h)} : std::pair{w, h};
  }
  return extent;
}

}  // namespace vesk_render
