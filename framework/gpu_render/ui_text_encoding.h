#pragma once
// How a text operation becomes UI instances: the run is laid out once per frame it is drawn in
// (the text-run cache), then a shadow pass of dilated distance fields under a halo and the main
// pass of colour glyphs, coverage glyphs or distance fields, chosen as the software painter
// chooses them. Every glyph instance carries its atlas key, so the frame uploads can place it.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/gpu_render/frame_uploads.h"
#include "framework/gpu_render/ui_image_encoding.h"
#include "framework/gpu_render/ui_shape_encoding.h"
#include "framework/paint/software/glyph_caches.h"
#include "framework/paint/software/text_layout.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

using GlyphRun = std::shared_ptr<const std::vector<vesk_paint::software::GlyphEntry>>;

// Laid-out runs of this frame and the previous one: a run not drawn for a whole frame is laid
// out again when it returns.
struct TextRunCache {
  std::unordered_map<std::uint64_t, GlyphRun> current, previous;
  std::uint64_t layouts = 0;  // how many runs were laid out
};

// FNV-1a over every input of the layout request, the font family included, ending with the font
// stack's fingerprint: an input left out would hand one text another's layout.
std::uint64_t text_run_key(const vesk_ui::PaintOp::Text& op, const vesk_text::FontStack& stack);
GlyphRun shaped_text_run(TextRunCache& cache, const vesk_ui::PaintOp::Text& op, const vesk_text::FontStack& stack);
// Once per window frame.
void age_text_runs(TextRunCache& cache);

struct UiTextContext {
  TextRunCache& runs;
  vesk_paint::software::GlyphCaches& caches;
  const vesk_text::FontStack& stack;
  // The side of the colour atlas's pages (0: unknown). A colour glyph whose cell would not fit a
  // page could never be placed: its image is placed scaled down to fit a page (under its key with
  // `kFittedColourPad`) and drawn magnified over its own size.
  std::uint32_t colour_page_side = 0;
};

void draw_text(UiEmission& out, UiTextContext& text, const vesk_ui::PaintOp::Text& op);

// draw_op with the operations that need glyphs and images: text, image_rect and image_tri here,
// every other kind through the shape encoding.
void draw_op(UiEmission& out, UiRampRows& ramps, UiImageResolver& images, UiTextContext& text,
             const vesk_ui::PaintOp& op);

// The atlases' glyph sources over the painter's caches: the rasters the encoding fetched are
// found there, and any other is rasterised and cached the same way.
// The pad byte of a colour glyph key whose image is placed scaled down to fit an atlas page
// (colour glyph entries otherwise carry pad 0).
inline constexpr std::uint8_t kFittedColourPad = 1;

// The side a colour glyph image of w x h is placed at in pages of `page_side`: unchanged when its
// cell (one texel larger) fits, else scaled so that it does.
std::pair<std::uint32_t, std::uint32_t> colour_fit(std::uint32_t w, std::uint32_t h, std::uint32_t page_side);

// `colour_page_side` as in UiTextContext: the colour images of fitted keys come scaled to it.
GlyphSources painter_glyph_sources(vesk_paint::software::GlyphCaches& caches, const vesk_text::FontStack& stack,
                                   std::uint32_t colour_page_side = 0);

}  // namespace vesk_render
