#pragma once
// The three glyph atlases of the UI renderer (coverage, colour glyphs, distance fields): one
// texture each, cut into a fixed grid of square pages packed by shelves. When no page has room the
// least recently used page is emptied whole: eviction walks one key list and never moves texels,
// and a page that served the current frame is never emptied, so no glyph already drawn this
// frame loses its texels. The bitmaps come from the software painter's glyph caches; the atlas
// only places and uploads them.
//
// A device that reports a 2D limit of 0 is treated as one of 1: sizes never reach 0 here, and the
// rules below then give 1 x 1 atlases with pages of one texel. When an atlas side is not a
// multiple of the page side, the last row and column of pages are smaller: their packers span
// the texels that remain, so no cell reaches past the texture edge.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <unordered_map>
#include <vector>

#include "framework/gpu_render/shelf_packer.h"
#include "framework/paint/software/glyph_caches.h"

namespace vesk_render {

using vesk_paint::software::GlyphKey;
using vesk_paint::software::MsdfKey;

// Equal keys for the atlases: the face reference counts only for a face glyph (tag 1).
bool glyph_key_eq(const GlyphKey& a, const GlyphKey& b);
bool glyph_key_eq(const MsdfKey& a, const MsdfKey& b);
// Seeded 64-bit hashes over the same fields the equality reads, in field order.
std::uint64_t glyph_key_hash(std::uint64_t k0, std::uint64_t k1, const GlyphKey& key);
std::uint64_t glyph_key_hash(std::uint64_t k0, std::uint64_t k1, const MsdfKey& key);
// The distance-field key of a glyph: its pad raised to at least 6, the field's smallest margin.
MsdfKey atlas_msdf_key(const GlyphKey& key);

template <class Key>
struct AtlasPage {
  ShelfPacker packer;
  std::vector<Key> keys;  // in placement order
  std::uint32_t origin_x = 0, origin_y = 0;
  std::uint64_t last_used = 0;  // 0 for a page never used
};

struct AtlasSlot {
  std::uint32_t x = 0, y = 0;  // the cell's top-left texel in the atlas texture
  std::uint32_t page = 0;
};

struct AtlasStats {
  std::uint64_t bytes_uploaded = 0;
  std::uint32_t pages_evicted = 0;
  std::uint32_t glyphs_evicted = 0;
  std::uint32_t glyphs_uploaded = 0;
  std::uint32_t glyphs_without_room = 0;
  bool operator==(const AtlasStats&) const = default;
};

enum class AtlasFormat : std::uint8_t { r8, rgba8 };
inline std::uint32_t bytes_per_texel(AtlasFormat format) { return format == AtlasFormat::r8 ? 1 : 4; }

struct AtlasGeometry {
  std::uint32_t width = 1, height = 1, page_side = 1;
};
// The coverage and colour atlases' geometry for the device's 2D limit.
AtlasGeometry glyph_atlas_geometry(std::uint32_t max_texture_dimension);
// The distance-field atlas's geometry.
AtlasGeometry field_atlas_geometry(std::uint32_t max_texture_dimension);

// A rasterised glyph as the atlas uploads it: tightly packed rows of the atlas's texel format.
struct GlyphBitmap {
  std::uint32_t width = 0, height = 0;
  std::span<const std::uint8_t> texels;
};

// Where placed bitmaps go: the atlas texture on the GPU, a recorder in tests.
class AtlasUploader {
 public:
  virtual ~AtlasUploader() = default;
  virtual void write_region(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                            std::uint32_t bytes_per_texel, std::span<const std::uint8_t> texels) = 0;
};

// The process's random hash keys, so that glyph ids from outside fonts cannot force collisions.
std::pair<std::uint64_t, std::uint64_t> atlas_hash_seed();

template <class Key>
struct AtlasKeyHash {
  std::size_t operator()(const Key& key) const {
    static const auto seed = atlas_hash_seed();
    return glyph_key_hash(seed.first, seed.second, key);
  }
};
template <class Key>
struct AtlasKeyEq {
  bool operator()(const Key& a, const Key& b) const { return glyph_key_eq(a, b); }
};

template <class Key>
struct GlyphAtlas {
  std::vector<AtlasPage<Key>> pages;  // fixed in number at creation
  std::unordered_map<Key, AtlasSlot, AtlasKeyHash<Key>, AtlasKeyEq<Key>> slots;
  std::uint32_t width = 1, height = 1;
  AtlasFormat format = AtlasFormat::r8;
  std::uint64_t frame = 1;
};

using CoverageAtlas = GlyphAtlas<GlyphKey>;
using FieldAtlas = GlyphAtlas<MsdfKey>;

// An atlas of the geometry with every page empty.
template <class Key>
GlyphAtlas<Key> make_glyph_atlas(AtlasGeometry geometry, AtlasFormat format);

// A cell of w x h in some page, emptying the least recently used eligible page when none has
// room: the page's index and the cell's position inside the page.
struct PageCell {
  std::uint32_t page = 0, x = 0, y = 0;
};
template <class Key>
std::optional<PageCell> glyph_atlas_evict_page(GlyphAtlas<Key>& atlas, std::uint32_t w, std::uint32_t h,
                                               AtlasStats& stats);

// Orders and deduplicates one frame's requests: coverage and colour keys by glyph id, the second
// 32-bit field, then the first byte and the rest; fields by glyph id alone, equal ids keeping their
// request order. Stable throughout.
void sort_glyph_requests(std::vector<GlyphKey>& requests);
void sort_glyph_requests(std::vector<MsdfKey>& requests);
template <class Key>
void dedup_glyph_keys(std::vector<Key>& sorted);

// Makes each requested key resident, touching pages of keys already placed, and uploading new
// ones that `source` rasterises (no bitmap: skipped). `requests` must be sorted and deduplicated.
template <class Key>
void glyph_residency(GlyphAtlas<Key>& atlas, std::span<const Key> requests,
                     const std::function<std::optional<GlyphBitmap>(const Key&)>& source, AtlasUploader& uploader,
                     AtlasStats& stats);

}  // namespace vesk_render
