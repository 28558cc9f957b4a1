#pragma once
// Multi-channel signed distance fields of glyphs, baked once per outline at an em of 64 units and
// kept for every size: three pseudo-distance channels from coloured edges, and the true signed
// distance in the fourth.
//
// Speed-ups must keep every byte the same: a per-piece lower bound that skips distant pieces is
// allowed only when it respects the 1e-6 tie rule, so that the nearest piece never changes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/paint/software/coverage_glyph.h"
#include "framework/paint/software/glyph_caches.h"
#include "framework/paint/software/glyph_pens.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_paint::software {

struct MsdfGlyph {
  // RGBA rows, width × height: R, G, B the pseudo-distances, A the true signed distance, each
  // 0.5 on the outline and 0 / 1 at -pad / +pad.
  std::vector<std::uint8_t> pixels;
  // Pixel (0, 0) relative to the glyph origin, in em-64 units, x right, y down.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t pad = 0;  // the distance range's half-width, and the margin around the outline

  // The coverage of the pixel centre (px, py) with the glyph origin at (ox, oy) drawn at s pixels
  // per em-64 unit: from the median of R, G, B, or with `halo` from A grown by halo_width ems.
  float coverage(float ox, float oy, float px, float py, bool halo, float s, float halo_width) const;
};

inline constexpr float kMsdfEm = 64.0f;
inline constexpr std::uint8_t kMinMsdfPad = 6;
// A field wider or taller than this is not baked: only a broken font gets near it.
inline constexpr std::uint32_t kMaxMsdfSide = 4096;

// Edge colour bits.
inline constexpr std::uint8_t kRed = 1, kGreen = 2, kBlue = 4;
inline constexpr std::uint8_t kWhite = 7, kCyan = 6, kMagenta = 5, kYellow = 3;

// The cached field for the key's outline and max(pad, 6), or the one baked now and cached, a
// missing one included.
std::shared_ptr<const MsdfGlyph> rasterize_glyph(GlyphCaches& caches, const GlyphKey& key,
                                                 const vesk_text::FontStack& stack);

// The outlines a field is baked from, in em-64 units, y down; none when there is no outline.
std::optional<std::vector<EdgeContour>> msdf_source(const GlyphKey& key, const vesk_text::FontStack& stack);
// Unit edges around the covered pixels (coverage 128 or more), clockwise on screen, unmerged.
std::vector<EdgeContour> trace_coverage_outline(const CoverageGlyph& glyph);

// Whether a corner lies where segment i starts.
bool is_corner(std::span<const EdgeSegment> contour, std::size_t i);
// One colour per segment.
std::vector<std::uint8_t> edge_colours(std::span<const EdgeSegment> contour);
// None when the contours hold no segment or the field would be too large.
std::optional<MsdfGlyph> bake_msdf(std::vector<EdgeContour> contours, std::uint8_t pad);

// How many times rasterize_glyph has looked for a source and baked, in this process: a cache hit
// leaves it alone.
std::uint64_t msdf_bake_count();

}  // namespace vesk_paint::software
