// Clips with a shaped edge (a rounded clip_push, a clip_path): drawing inside is limited to the
// shape's bounds while it is open, and the pixels outside its shape get their saved bytes back when
// it is popped.
#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/paint/software/software_canvas.h"

namespace vesk_paint::software {
void SoftwareCanvas::push_shaped_clip(const vesk_ui::ClipPath& clip) {
  const PixelRect region = effective_clip().value_or(PixelRect{0, 0, width, height});
  std::optional<vesk_vector::CoverageMask> mask;
  if (!region.empty()) mask = vesk_vector::clip_path_mask(clip, to_vector_rect(region));
  // A clip whose shape cannot be built clips everything until its pop.
  PixelRect rect{std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max(), 0, 0};
  if (mask) {
    const vesk_vector::PixelRect& b = mask->rect;
    rect = {static_cast<std::uint32_t>(b.x0), static_cast<std::uint32_t>(b.y0), static_cast<std::uint32_t>(b.x1 - b.x0),
            static_cast<std::uint32_t>(b.y1 - b.y0)};
  }
  std::vector<std::uint8_t> saved = mask ? copy_rect_bytes(target(), rect) : std::vector<std::uint8_t>{};
  clip_stack.push_back(rect);
  soft_clips.push_back(SoftClip{std::move(saved), std::move(mask), clip_stack.size(), rect});
}

void SoftwareCanvas::restore_soft_clip(const SoftClip& clip) {
  const PixelTarget t = target();
  std::size_t i = 0;
  for (std::uint64_t row = clip.rect.y; row < clip.rect.bottom(); ++row) {
    for (std::uint64_t column = clip.rect.x; column < clip.rect.right(); ++column, i += 4) {
      std::uint8_t* p = t.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
      if (p == nullptr || i + 4 > clip.saved.size()) return;
      const std::uint8_t* saved = clip.saved.data() + i;
      const std::uint32_t coverage =
          clip.mask ? vesk_vector::mask_coverage(*clip.mask, static_cast<int>(column), static_cast<int>(row)) : 0;
      if (coverage == 255) continue;
      if (coverage == 0) {
        std::copy_n(saved, 4, p);
        continue;
      }
      for (int c = 0; c < 4; ++c) {
        const float s = saved[c], d = p[c];
        p[c] = static_cast<std::uint8_t>(std::round(s + (d - s) * static_cast<float>(coverage) / 255.0f));
      }
      ++soft_edge_count;
    }
  }
}

void SoftwareCanvas::pop_clip() {
  const std::size_t old = clip_stack.size();
  if (old > 0) clip_stack.pop_back();
  for (CanvasLayer& layer : layers) layer.clip_base = std::min(layer.clip_base, clip_stack.size());
  if (!soft_clips.empty() && soft_clips.back().depth == old) {
    const SoftClip clip = std::move(soft_clips.back());
    soft_clips.pop_back();
    restore_soft_clip(clip);
    return;
  }
  // A shaped clip opened outside the innermost layers is restored on its own target, once the
  // layer drawn over it has been composited.
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
    if (!layer->saved_soft_clips.empty() && layer->saved_soft_clips.back().depth == old) {
      layer->deferred_soft_clips.push_back(std::move(layer->saved_soft_clips.back()));
      layer->saved_soft_clips.pop_back();
      return;
    }
  }
}

}  // namespace vesk_paint::software
