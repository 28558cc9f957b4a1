#pragma once
// The canvas's glyph caches: rasterised glyphs by key, kept for the canvas's lifetime and cleared
// when its font stack changes. An empty pointer is a cached "nothing": the glyph was tried and
// yields no image, so it is not tried again.
#include <bit>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace vesk_paint::software {

struct CoverageGlyph;
struct ColorGlyphImage;
struct MsdfGlyph;

// The first eight fields of a placed glyph. The size is held as its bits so that keys compare and
// hash exactly (a NaN size is one key, not a key unequal to itself).
struct GlyphKey {
  std::uint64_t kind = 0;  // 0 built-in cell-font glyph, 1 face glyph
  std::uint64_t face_key = 0;
  std::uint32_t id = 0;         // glyph id, or the code point for kind 0
  std::uint32_t size_bits = 0;  // f32 bits of the pixel size (kind 0: the integer scale)
  std::uint8_t use_field = 0;
  std::uint8_t is_color = 0;
  std::uint8_t subpixel = 0;
  std::uint8_t pad = 0;
  static std::uint32_t bits_of(float size) { return std::bit_cast<std::uint32_t>(size); }
  bool operator==(const GlyphKey&) const = default;
};

// A distance field does not depend on size, position or colour form: only on the outline and the
// pad it was baked with.
struct MsdfKey {
  std::uint64_t kind = 0;
  std::uint64_t face_key = 0;  // kind 1 only; 0 otherwise
  std::uint32_t id = 0;
  std::uint8_t pad = 0;
  bool operator==(const MsdfKey&) const = default;
};
MsdfKey msdf_key_of(const GlyphKey& key, std::uint8_t effective_pad);

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& key) const;
};
struct MsdfKeyHash {
  std::size_t operator()(const MsdfKey& key) const;
};

// One field per outline and pad, whatever the size it is drawn at; never pruned, cleared by its owner.
using MsdfCache = std::unordered_map<MsdfKey, std::shared_ptr<const MsdfGlyph>, MsdfKeyHash>;

struct GlyphCaches {
  std::unordered_map<GlyphKey, std::shared_ptr<const CoverageGlyph>, GlyphKeyHash> coverage;
  std::unordered_map<GlyphKey, std::shared_ptr<const ColorGlyphImage>, GlyphKeyHash> colour;
  MsdfCache msdf;
  void clear() {
    coverage.clear();
    colour.clear();
    msdf.clear();
  }
};

}  // namespace vesk_paint::software
