/*
 * Turns a text op into quads. The laid-out run comes from a cache of two generations, each glyph
 * gets a motion state, and the kind of raster is chosen glyph by glyph before the instance goes
 * out with its atlas key. painter_glyph_sources later answers those keys from the same glyph
 * caches, so what draw_text writes into a key must agree with what the sources read from it.
 * age_text_runs has to run between frames, or runs no longer drawn would stay in the cache.
 */
#include "framework/gpu_render/ui_text_encoding.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "framework/base/hash.h"
#include "framework/gpu_render/image_atlas.h"
#include "framework/gpu_render/image_fit.h"
#include "framework/paint/software/colour_glyph.h"
#include "framework/paint/software/coverage_glyph.h"
#include "framework/paint/software/msdf.h"
#include "framework/paint/software/text_motion.h"
#include "framework/paint/software/text_painting.h"

namespace vesk_render {

namespace sw = vesk_paint::software;

namespace {

void write_u32(vesk::Fnv1a64& hash, std::uint32_t v) {
  const auto bytes = std::bit_cast<std::array<char, 4>>(v);
  hash.write({bytes.data(), bytes.size()});
}
void write_u64(vesk::Fnv1a64& hash, std::uint64_t v) {
  const auto bytes = std::bit_cast<std::array<char, 8>>(v);
  hash.write({bytes.data(), bytes.size()});
}
// Hashes the bit pattern, so 0.0 and -0.0 give different keys; that costs one more layout and
// never a wrong one.
void write_f32(vesk::Fnv1a64& hash, float v) { write_u32(hash, std::bit_cast<std::uint32_t>(v)); }

std::array<float, 4> rect_of(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
}

// Opacity is left out because it goes into the instance's alpha and does not move or resize the
// raster.
bool identity(const sw::GlyphMotionState& s) { return s.dx == 0.0f && s.dy == 0.0f && s.scale == 1.0f; }

// A bitmap glyph (coverage or colour) of w x h at the pen plus its bearing, moved by the style.
UiInstance bitmap_instance(std::uint32_t kind, const sw::GlyphEntry& e, std::int32_t left, std::int32_t top,
                           std::uint32_t w, std::uint32_t h, const sw::GlyphMotionState& state,
                           std::array<float, 4> colour) {
  // The pen is widened to 64 bits before the bearing is added, so the sum cannot overflow.
  const sw::IntRect r = sw::transform_rect(static_cast<float>(std::int64_t{e.x} + left),
                                           static_cast<float>(std::int64_t{e.y} + top), static_cast<float>(w),
                                           static_cast<float>(h), state);
  UiInstance instance;
  instance.rect = rect_of(r.x0, r.y0, r.x1, r.y1);
  instance.color = colour;
  instance.p0 = {0, 0, static_cast<float>(r.x0), static_cast<float>(r.y0)};
  // Raster pixels per drawn pixel on each axis: a mask 10 wide drawn 20 wide gives 0.5. The lower
  // limit of 1 keeps a quad that shrank to nothing from dividing by zero.
  instance.p1 = {static_cast<float>(w) / static_cast<float>(std::max<std::int64_t>(r.x1 - r.x0, 1)),
                 static_cast<float>(h) / static_cast<float>(std::max<std::int64_t>(r.y1 - r.y0, 1)), 0, 0};
  instance.kind = {kind, 0, 0, 0};
  return instance;
}

UiInstance field_instance(const sw::MsdfGlyph& field, const sw::FieldPlace& p, std::array<float, 4> colour) {
  const sw::FieldRect r = sw::field_rect(field, p.x, p.y, p.s);
  UiInstance instance;
  instance.rect = {r.x0, r.y0, r.x1, r.y1};
  instance.color = colour;
  instance.p0 = {p.x, p.y, p.s, static_cast<float>(field.pad)};
  instance.p1 = {0, 0, static_cast<float>(field.width), static_cast<float>(field.height)};
  // The last two slots stay zero here and are filled by draw_text: the halo pass puts its width in
  // the third, the main pass puts the top and bottom of the run in both.
  instance.p2 = {static_cast<float>(field.left), static_cast<float>(field.top), 0, 0};
  instance.kind = {K_MSDF, 0, 0, 0};
  return instance;
}

}  // namespace

// Colour, paint and motion are not hashed, since draw_text applies them after layout: recolouring
// or animating a text reuses its run. The position is hashed because the entries carry absolute
// pens, so a text that moves is laid out again.
std::uint64_t text_run_key(const vesk_ui::PaintOp::Text& op, const vesk_text::FontStack& stack) {
  vesk::Fnv1a64 hash;
  hash.write(op.text);
  write_f32(hash, op.x);
  write_f32(hash, op.y);
  write_f32(hash, op.size);
  write_f32(hash, 4096.0f);
  write_u64(hash, static_cast<std::uint64_t>(static_cast<std::int64_t>(op.tracking)));
  write_u64(hash, op.leading);
  write_u32(hash, op.weight);
  write_u32(hash, op.italic);
  write_u32(hash, op.tabular_figures);
  hash.write(op.family);
  write_u32(hash, op.anchor);
  write_u64(hash, stack.fingerprint());
  return hash.finish();
}

GlyphRun shaped_text_run(TextRunCache& cache, const vesk_ui::PaintOp::Text& op, const vesk_text::FontStack& stack) {
  const std::uint64_t key = text_run_key(op, stack);
  if (const auto hit = cache.current.find(key); hit != cache.current.end()) return hit->second;
  // A run last drawn one frame ago moves to the current generation, which lets it survive the next
  // ageing. It is taken out before the erase, which invalidates the iterator.
  if (const auto hit = cache.previous.find(key); hit != cache.previous.end()) {
    GlyphRun run = std::move(hit->second);
    cache.previous.erase(hit);
    cache.current.emplace(key, run);
    return run;
  }
  GlyphRun run = std::make_shared<const std::vector<sw::GlyphEntry>>(sw::draw_text_run(sw::text_run_request(op), stack));
  ++cache.layouts;
  cache.current.emplace(key, run);
  return run;
}

// What is still in previous went undrawn for the whole frame and is dropped here; a caller holding
// the shared pointer keeps its run alive. A run drawn in frame 1 only waits in previous during
// frame 2 and is gone in frame 3. The clear is needed because a moved-from map has no guaranteed
// content.
void age_text_runs(TextRunCache& cache) {
  cache.previous = std::move(cache.current);
  cache.current.clear();
}

void draw_text(UiEmission& out, UiTextContext& text, const vesk_ui::PaintOp::Text& op) {
  const GlyphRun run = shaped_text_run(text.runs, op, text.stack);
  const std::vector<sw::GlyphEntry>& entries = *run;
  if (entries.empty()) return;
  // Indexed in step with entries in both passes below, so it needs one state per entry, moving or
  // not.
  const std::vector<sw::GlyphMotionState> states = op.text_motion ? sw::glyph_motion_states(*op.text_motion, entries)
                                                                  : std::vector<sw::GlyphMotionState>(entries.size());
  const sw::TextSpan span = sw::text_span(entries, op.size);
  const std::optional<vesk_ui::TextMaterial> material =
      op.text_paint ? std::optional<vesk_ui::TextMaterial>(*op.text_paint) : std::nullopt;
  const std::uint8_t margin = sw::halo_pad(material);
  // The comparisons are negated so that a NaN opacity or scale is skipped as well.
  const auto skipped = [](const sw::GlyphMotionState& s) { return !(s.opacity > 0.0f) || !(s.scale >= 0.001f); };

  // The halos of the whole run go out before its first glyph; emitted glyph by glyph, a halo would
  // cover the neighbour drawn just before it.
  if (material && sw::has_valid_halo(*material)) {
    const vesk_ui::TextMaterial& m = *material;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const sw::GlyphEntry& e = entries[i];
      if (e.is_color != 0 || skipped(states[i])) continue;
      GlyphKey key = sw::glyph_key_of(e);
      key.use_field = 1;
      key.is_color = 0;
      // The main pass sets the same pad whenever there is a material, so halo and glyph share one
      // field raster instead of needing two.
      key.pad = margin;
      const auto field = sw::rasterize_glyph(text.caches, key, text.stack);
      if (field == nullptr) continue;
      sw::FieldPlace p = sw::place_field(*field, e, &states[i]);
      // Offset and width both go through the field's own scale, so the halo keeps its proportions
      // when the glyph is drawn larger or smaller.
      p.x += m.halo_offset[0] * 64.0f * p.s;
      p.y += m.halo_offset[1] * 64.0f * p.s;
      UiInstance instance = field_instance(
          *field, p, {m.halo_color[0], m.halo_color[1], m.halo_color[2], states[i].opacity * m.halo_color[3] * op.color.a});
      instance.p2[2] = m.halo_width * 64.0f * p.s;
      instance.kind[1] = F_MSDF_TRUE_DISTANCE;
      out.emit_instance(instance, false, 0, key);
    }
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const sw::GlyphEntry& e = entries[i];
    const sw::GlyphMotionState& state = states[i];
    if (skipped(state)) continue;
    const float alpha = state.opacity * op.color.a;
    const std::array<float, 4> colour{op.color.r, op.color.g, op.color.b, alpha};
    const GlyphKey key = sw::glyph_key_of(e);
    if (e.is_color != 0) {
      // Without a colour image the glyph is not lost: control falls through to the mask and field
      // paths below.
      if (const auto image = sw::draw_color_glyph(text.caches, key, text.stack)) {
        UiInstance instance =
            bitmap_instance(K_COLOR, e, image->left, image->top, image->width, image->height, state, colour);
        const auto [fw, fh] = colour_fit(image->width, image->height, text.colour_page_side);
        GlyphKey placed = key;
        // An image 200 wide placed 128 wide still covers a quad of its own size, so an unscaled
        // step of 1 becomes 0.64 texels per pixel. The pad in the key tells the colour source to
        // hand out the scaled image.
        if (fw != image->width || fh != image->height) {
          // Fewer texels over the same quad: each stands for several of the image's pixels.
          instance.p1[0] *= static_cast<float>(fw) / static_cast<float>(image->width);
          instance.p1[1] *= static_cast<float>(fh) / static_cast<float>(image->height);
          placed.pad = kFittedColourPad;
        }
        out.emit_instance(instance, false, 0, placed);
        continue;
      }
    }
    GlyphKey plain = key;
    plain.is_color = 0;
    // A mask serves only text without a material whose entry does not ask for a field. An entry of
    // kind 1 must also be unmoved and unscaled, otherwise it is drawn from a field.
    if (!material && e.use_field == 0 && (identity(state) || e.kind != 1)) {
      if (const auto mask = sw::coverage_glyph(text.caches, plain, text.stack)) {
        out.emit_instance(bitmap_instance(K_GLYPH, e, mask->left, mask->top, mask->width, mask->height, state, colour),
                          false, 0, plain);
      }
      // Reached with or without a mask: a glyph that has none is skipped and does not fall back to
      // a field.
      continue;
    }
    GlyphKey field_key = key;
    field_key.use_field = 1;
    if (material) field_key.pad = margin;
    const auto field = sw::rasterize_glyph(text.caches, field_key, text.stack);
    if (field == nullptr) continue;
    UiInstance instance = field_instance(*field, sw::place_field(*field, e, &state), colour);
    // These are the bounds of the whole run, not of this glyph, so a gradient material spans the
    // text as one instead of starting over at each letter.
    instance.p2[2] = span.top;
    instance.p2[3] = span.bottom;
    if (material) {
      const vesk_math::Srgba base{op.color.r, op.color.g, op.color.b, alpha};
      // The two ends of the material, at 0 and at 1. The base they start from already has the
      // motion's opacity in its alpha.
      instance.color = instance_rgba(sw::material_color(*material, base, 0.0f));
      instance.p3 = instance_rgba(sw::material_color(*material, base, 1.0f));
      instance.kind[1] = F_MSDF_GRADIENT;
    }
    out.emit_instance(instance, false, 0, field_key);
  }
}

void draw_op(UiEmission& out, UiRampRows& ramps, UiImageResolver& images, UiTextContext& text,
             const vesk_ui::PaintOp& op) {
  if (const auto* t = std::get_if<vesk_ui::PaintOp::Text>(&op.value)) {
    draw_text(out, text, *t);
  } else if (const auto* image = std::get_if<vesk_ui::PaintOp::ImageRect>(&op.value)) {
    draw_image_rect(out, images, *image);
  } else if (const auto* tri = std::get_if<vesk_ui::PaintOp::ImageTri>(&op.value)) {
    draw_image_tri(out, images, *tri);
  } else {
    draw_op(out, ramps, op);
  }
}

std::pair<std::uint32_t, std::uint32_t> colour_fit(std::uint32_t w, std::uint32_t h, std::uint32_t page_side) {
  // The cell is one texel larger than the image, so a page of 256 takes images up to 255 a side;
  // one of 300 x 100 is scaled to fit 255. The lower limit of 2 keeps the target at 1 or more for
  // a page of side 1.
  if (page_side == 0 || (w + 1 <= page_side && h + 1 <= page_side)) return {w, h};
  return fitted_size(w, h, std::max(page_side, 2u) - 1);
}

GlyphSources painter_glyph_sources(sw::GlyphCaches& caches, const vesk_text::FontStack& stack,
                                   std::uint32_t colour_page_side) {
  GlyphSources sources;
  // The caches and the font stack are captured by reference here and in the other two sources, so
  // both must outlive the returned object.
  sources.coverage = [&caches, &stack](const GlyphKey& key) -> std::optional<GlyphBitmap> {
    const auto mask = sw::coverage_glyph(caches, key, stack);
    if (mask == nullptr) return std::nullopt;
    return GlyphBitmap{mask->width, mask->height, mask->pixels};
  };
  // The scaled images live as long as the sources, which hand out views of them.
  auto fitted = std::make_shared<std::unordered_map<GlyphKey, RasterImage, sw::GlyphKeyHash>>();
  sources.colour = [&caches, &stack, colour_page_side, fitted](const GlyphKey& key) -> std::optional<GlyphBitmap> {
    GlyphKey own = key;
    // The pad only selects the scaled variant; the full-size image is cached under the key without
    // it.
    own.pad = 0;
    const auto image = sw::draw_color_glyph(caches, own, stack);
    if (image == nullptr) return std::nullopt;
    if (key.pad != kFittedColourPad) return GlyphBitmap{image->width, image->height, image->pixels};
    // Each fitted key is scaled once. Growing an unordered_map does not move its elements, so
    // views handed out earlier stay valid.
    auto found = fitted->find(key);
    if (found == fitted->end()) {
      // The page side must equal the one in the UiTextContext that drew the glyph, or the placed
      // image would not match the texel steps already written to the instance.
      const auto [fw, fh] = colour_fit(image->width, image->height, colour_page_side);
      RasterImage scaled = scale_to_fit(RasterImage{image->width, image->height, image->pixels}, std::max(fw, fh));
      found = fitted->emplace(key, std::move(scaled)).first;
    }
    return GlyphBitmap{found->second.width, found->second.height, found->second.rgba};
  };
  sources.field = [&caches, &stack](const MsdfKey& key) -> std::optional<GlyphBitmap> {
    // The atlas key has no field flag, so it is set again to reach the raster draw_text put in the
    // cache.
    const GlyphKey glyph{.kind = key.kind, .face_key = key.face_key, .id = key.id, .use_field = 1, .pad = key.pad};
    const auto field = sw::rasterize_glyph(caches, glyph, stack);
    if (field == nullptr) return std::nullopt;
    return GlyphBitmap{field->width, field->height, field->pixels};
  };
  return sources;
}

}  // namespace vesk_render
