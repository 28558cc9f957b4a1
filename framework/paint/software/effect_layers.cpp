// Effect layers: everything between effect_push and effect_pop is drawn into a buffer of its own,
// then blurred and composited onto the target under the blend mode in force at the push.
#include "framework/paint/software/effect_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/layer_blur.h"
#include "framework/paint/software/layer_composite.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/ui/paint/blur.h"

namespace vesk_paint::software {
namespace {

vesk_ui::EffectOutset plus(vesk_ui::EffectOutset a, const vesk_ui::EffectOutset& b) {
  a.left += b.left;
  a.top += b.top;
  a.right += b.right;
  a.bottom += b.bottom;
  return a;
}

vesk_ui::EffectOutset widest(const vesk_ui::EffectOutset& a, const vesk_ui::EffectOutset& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

std::uint32_t edge(float v, std::uint32_t size) {
  if (!(v > 0.0f)) return 0;
  return v >= static_cast<float>(size) ? size : static_cast<std::uint32_t>(v);
}

}  // namespace

std::optional<DrawnBounds> united_bounds(const std::optional<DrawnBounds>& bounds, PixelRect rect) {
  if (rect.empty()) return bounds;
  const DrawnBounds b{rect.x, rect.y, static_cast<std::uint32_t>(rect.right()), static_cast<std::uint32_t>(rect.bottom())};
  if (!bounds) return b;
  const DrawnBounds& a = *bounds;
  return DrawnBounds{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

void clear_drawn(std::span<std::uint8_t> buffer, std::uint32_t width, const DrawnBounds& bounds) {
  if (bounds[2] <= bounds[0]) return;
  const std::size_t run = std::size_t{bounds[2] - bounds[0]} * 4;
  for (std::uint32_t row = bounds[1]; row < bounds[3]; ++row) {
    const std::size_t first = (std::size_t{row} * width + bounds[0]) * 4;
    if (first + run > buffer.size()) break;
    std::memset(buffer.data() + first, 0, run);
  }
}

vesk_ui::EffectOutset group_reach(const vesk_ui::EffectGroup& group) {
  vesk_ui::EffectOutset reach;
  for (const vesk_ui::Effect& effect : group.effects) reach = plus(reach, vesk_ui::effect_outset(effect));
  return reach;
}

namespace {

// The walk of one list with `depth` groups open around it whose reaches sum to `around`: a
// transition's scenes are drawn inside the groups open at the transition.
vesk_ui::EffectOutset margin_walk(std::span<const vesk_ui::PaintOp> ops, float scale, std::size_t depth,
                                  const vesk_ui::EffectOutset& around) {
  std::vector<vesk_ui::EffectOutset> open{around};
  // Groups past the depth cap, which both painters draw flattened: they reach no further.
  std::size_t flattened = 0;
  vesk_ui::EffectOutset margin;
  for (const vesk_ui::PaintOp& op : ops) {
    if (const auto* push = std::get_if<vesk_ui::PaintOp::EffectPush>(&op.value)) {
      if (depth + open.size() - 1 >= vesk_ui::kMaxEffectDepth) {
        ++flattened;
        continue;
      }
      vesk_ui::EffectOutset reach;
      if (push->group) {
        // Scaled before the radius is held to its range, as the op drawn at that scale would be.
        const vesk_ui::EffectGroup scaled =
            scale == 1.0f ? *push->group : vesk_ui::scale_effect_group(*push->group, scale);
        reach = group_reach(vesk_ui::blur_only_effect_group(scaled));
      }
      // A push without a group still opens a layer (of no reach), which its pop closes.
      open.push_back(plus(open.back(), reach));
      margin = widest(margin, open.back());
    } else if (std::holds_alternative<vesk_ui::PaintOp::EffectPop>(op.value)) {
      if (flattened > 0) {
        --flattened;
      } else if (open.size() > 1) {
        open.pop_back();
      }
    } else if (const auto* t = std::get_if<vesk_ui::PaintOp::Transition>(&op.value); t && t->transition) {
      const std::size_t inside = depth + open.size() - 1;
      margin = widest(margin, widest(margin_walk(t->transition->outgoing, scale, inside, open.back()),
                                     margin_walk(t->transition->incoming, scale, inside, open.back())));
    }
  }
  return margin;
}

}  // namespace

vesk_ui::EffectOutset list_margin(std::span<const vesk_ui::PaintOp> ops, float scale) {
  return margin_walk(ops, scale, 0, {});
}

void SoftwareCanvas::mark_dirty(PixelRect rect) {
  if (rect.empty()) return;
  if (!layers.empty()) layers.back().dirty = united_bounds(layers.back().dirty, rect);
  // A nested scene with none of its own layers open draws straight into its buffer.
  if (!scene_drawn.empty() && layers.size() <= layer_floor) scene_drawn.back() = united_bounds(scene_drawn.back(), rect);
}

void SoftwareCanvas::push_effect(const vesk_ui::EffectGroup& group) {
  if (layers.size() >= vesk_ui::kMaxEffectDepth) {
    ++flattened_groups;
    vesk_ui::warn_effect_depth_capped();
    return;
  }
  // The pool is searched by size: a transition's scenes and the margin give buffers of other sizes.
  std::vector<std::uint8_t> buffer;
  const auto fits =
      std::ranges::find_if(buffer_pool, [&](const auto& pooled) { return pooled.size() == pixels.size(); });
  if (fits != buffer_pool.end()) {
    buffer = std::move(*fits);
    buffer_pool.erase(fits);
  } else {
    buffer.assign(pixels.size(), 0);
  }
  CanvasLayer layer;
  layer.group = vesk_ui::blur_only_effect_group(group);
  layer.clip_at_push = effective_clip();
  const std::size_t enclosing_blend_base = layers.empty() ? 0 : layers.back().blend_base;
  if (blend_stack.size() > enclosing_blend_base) layer.blend = blend_stack.back();
  layer.blend_base = blend_stack.size();
  layer.clip_base = clip_stack.size();
  layer.saved_soft_clips = std::move(soft_clips);
  soft_clips.clear();
  layer.saved_pixels = std::move(pixels);
  pixels = std::move(buffer);
  layers.push_back(std::move(layer));
}

void SoftwareCanvas::pop_effect() {
  // Pops close the innermost group first, and the flattened ones are the innermost.
  if (flattened_groups > 0) {
    --flattened_groups;
    return;
  }
  if (layers.size() <= layer_floor) return;
  CanvasLayer layer = std::move(layers.back());
  layers.pop_back();
  // The shaped clips opened inside the layer shape its content, and keep guarding the outer
  // target afterwards.
  std::vector<SoftClip> inner = std::move(soft_clips);
  soft_clips.clear();
  for (auto clip = inner.rbegin(); clip != inner.rend(); ++clip) restore_soft_clip(*clip);
  std::vector<std::uint8_t> content = std::move(pixels);
  pixels = std::move(layer.saved_pixels);
  if (layer.dirty) {
    const DrawnBounds& d = *layer.dirty;
    const vesk_ui::EffectOutset reach = group_reach(layer.group);
    const std::uint32_t x0 = edge(std::floor(static_cast<float>(d[0]) - reach.left), width);
    const std::uint32_t y0 = edge(std::floor(static_cast<float>(d[1]) - reach.top), height);
    const std::uint32_t x1 = edge(std::ceil(static_cast<float>(d[2]) + reach.right), width);
    const std::uint32_t y1 = edge(std::ceil(static_cast<float>(d[3]) + reach.bottom), height);
    const bool blurred = std::ranges::any_of(layer.group.effects, [](const vesk_ui::Effect& effect) {
      const auto* blur = std::get_if<vesk_ui::Effect::Blur>(&effect.value);
      return blur != nullptr && layer_blur_spreads(blur->radius);
    });
    std::optional<LayerBlurImage> region;
    // The blurs in order; the first is taken with the premultiplied copy, the others after it.
    std::vector<float> radii;
    for (const vesk_ui::Effect& effect : layer.group.effects) {
      const auto* blur = std::get_if<vesk_ui::Effect::Blur>(&effect.value);
      if (blur != nullptr && blur->radius > 0.0f) radii.push_back(blur->radius);
    }
    // Onto the enlarged frame itself, past the last op that reads its margin, only the window is
    // composited: the rest is dropped unread.
    const bool onto_frame = layers.empty() && scene_drawn.empty() && margin_window.has_value();
    const std::optional<PixelRect> shown = onto_frame ? margin_window : std::nullopt;
    if (x1 > x0 && y1 > y0) {
      // A layer no blur spreads is composited from its own bytes; only a blurred one needs the
      // premultiplied copy.
      // A blurred layer's bytes are read once, by the extract, which clears them as it goes.
      // Of a single blur only the values composited are needed (a further blur would spread the
      // others).
      const PixelRect cut{x0, y0, x1 - x0, y1 - y0};
      const std::optional<PixelRect> wanted =
          radii.size() == 1 ? std::optional{clip_rect(clip_rect(cut, layer.clip_at_push), shown)} : std::nullopt;
      region = blurred ? layer_blur_extract_blurred_clearing(content, width, cut, radii.front(), blur_buffers,
                                                             LayerBlurLanes::widest, wanted,
                                                             PixelRect{d[0], d[1], d[2] - d[0], d[3] - d[1]})
                       : LayerBlurImage{x0, y0, std::min(x1, width) - x0, y1 - y0, {}, {}};
    }
    if (region) {
      for (std::size_t i = 1; blurred && i < radii.size(); ++i) layer_blur(*region, radii[i], blur_buffers.other);
      const PixelRect composite =
          clip_rect(clip_rect({region->x0, region->y0, region->w, region->h}, layer.clip_at_push), shown);
      const PixelTarget t = target();
      const bool skips_clear = layer.blend != vesk_math::BlendMode::add;
      constexpr float kUnitPerStep = 1.0f / (kLayerBlurSteps * 255.0f);
      const bool normal = layer.blend == vesk_math::BlendMode::normal;
      const auto blend_onto = [&](std::uint8_t* pixel, const vesk_math::LinearRgba& source) {
        if (normal) {
          composite_source_over(pixel, source);
        } else {
          composite_premultiplied(pixel, layer.blend, source);
        }
      };
      // The rows of the composite both buffers hold.
      const std::size_t held = std::min(t.pixels.size(), content.size());
      std::uint32_t rows = 0;
      while (rows < composite.h &&
             ((std::uint64_t{composite.y} + rows) * width + composite.x + composite.w) * 4 <= held) {
        ++rows;
      }
      const PixelRect held_rows{composite.x, composite.y, composite.w, rows};
      BlurredSourceOver blurred_over;
      if (blurred && normal) {
        blurred_source_over_rows(t.pixels.data(), width, *region, held_rows, kUnitPerStep, blurred_over);
      } else {
        for (std::uint64_t row = held_rows.y; row < held_rows.bottom(); ++row) {
          const std::size_t first = (row * width + composite.x) * 4;
          std::uint8_t* p = t.pixels.data() + first;
          if (!blurred) {
            // The layer's straight bytes premultiplied as the blur region holds them (c x a / 255),
            // then on the unit scale.
            const std::uint8_t* c = content.data() + first;
            for (std::uint32_t i = 0; i < composite.w; ++i, c += 4, p += 4) {
              if (c[3] == 0 && skips_clear) continue;
              const float alpha = kByteUnits[c[3]];
              const auto unit = [&](std::uint8_t v) { return static_cast<float>(v) * alpha / 255.0f; };
              blend_onto(p, {unit(c[0]), unit(c[1]), unit(c[2]), static_cast<float>(c[3]) / 255.0f});
            }
            continue;
          }
          const std::int16_t* v = region->row_values(row - region->y0) + (composite.x - region->x0) * 4;
          for (std::uint32_t i = 0; i < composite.w; ++i, v += 4, p += 4) {
            if (v[3] == 0 && skips_clear) continue;
            const auto unit = [](std::int16_t value) { return static_cast<float>(value) * kUnitPerStep; };
            blend_onto(p, {unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3])});
          }
        }
      }
      mark_dirty(composite);
      if (blurred) blur_buffers.values = std::move(region->values);
    }
    // Only the dirty bounds were drawn into, so only they need clearing for the next user (unless
    // the blur's extract cleared a rectangle holding them).
    const bool cleared = blurred && region && region->x0 <= d[0] && region->y0 <= d[1] &&
                         region->x0 + region->w >= d[2] && region->y0 + region->h >= d[3];
    if (!cleared) clear_drawn(content, width, d);
  }
  buffer_pool.push_back(std::move(content));
  for (const SoftClip& clip : layer.deferred_soft_clips) restore_soft_clip(clip);
  soft_clips = std::move(layer.saved_soft_clips);
  for (SoftClip& clip : inner) {
    clip.saved = copy_rect_bytes(target(), clip.rect);
    soft_clips.push_back(std::move(clip));
  }
}

}  // namespace vesk_paint::software
