/*
 * Keeps the glyphs a frame needs resident in a paged atlas texture. A frame's keys are sorted and
 * deduplicated, then walked once: a key already placed marks its page as used, while a new one is
 * rasterised, given a cell and uploaded. Each page lists the keys it holds, and the atlas maps
 * each key to its slot; the two must stay in step, because emptying a page erases slots through
 * its list. The caller has to advance the atlas's frame number between frames, since pages used in
 * the current frame cannot be emptied.
 */
#include "framework/gpu_render/glyph_atlas.h"

#include <algorithm>
#include <random>
#include <tuple>

#include "framework/base/hash.h"

namespace vesk_render {
namespace {

// A limit of 0 cannot host a texture; one texel is the smallest atlas the rules still describe.
std::uint32_t usable_limit(std::uint32_t limit) { return std::max(limit, 1u); }

// Covers the same fields as glyph_key_eq, with face_key replaced by 0 unless kind is 1. Equal keys
// therefore compare as equivalent and end up side by side, which dedup_glyph_keys depends on.
auto coverage_order(const GlyphKey& key) {
  return std::tuple(key.id, key.size_bits, key.use_field, key.kind, key.kind == 1 ? key.face_key : 0, key.is_color,
                    key.subpixel, key.pad);
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> atlas_hash_seed() {
  std::random_device device;
  const auto word = [&] { return std::uint64_t{device()} << 32 | device(); };
  return {word(), word()};
}

bool glyph_key_eq(const GlyphKey& a, const GlyphKey& b) {
  return a.kind == b.kind && a.id == b.id && a.size_bits == b.size_bits && a.use_field == b.use_field &&
         a.is_color == b.is_color && a.subpixel == b.subpixel && a.pad == b.pad &&
         (a.kind != 1 || a.face_key == b.face_key);
}

bool glyph_key_eq(const MsdfKey& a, const MsdfKey& b) {
  return a.kind == b.kind && a.id == b.id && a.pad == b.pad && (a.kind != 1 || a.face_key == b.face_key);
}

// Must hash nothing that glyph_key_eq ignores. Were face_key hashed for other kinds too, two equal
// keys could get different hashes and a placed glyph would not be found.
std::uint64_t glyph_key_hash(std::uint64_t k0, std::uint64_t k1, const GlyphKey& key) {
  vesk::SipHash13 hash(k0, k1);
  hash.write_u64(key.kind);
  if (key.kind == 1) hash.write_u64(key.face_key);
  hash.write_u32(key.id);
  hash.write_u32(key.size_bits);
  // Packs four small fields into one word, a byte each: use_field 1, is_color 0, subpixel 2 and
  // pad 3 give 0x03020001.
  hash.write_u32(std::uint32_t{key.use_field} | std::uint32_t{key.is_color} << 8 | std::uint32_t{key.subpixel} << 16 |
                 std::uint32_t{key.pad} << 24);
  return hash.finish();
}

std::uint64_t glyph_key_hash(std::uint64_t k0, std::uint64_t k1, const MsdfKey& key) {
  vesk::SipHash13 hash(k0, k1);
  hash.write_u64(key.kind);
  if (key.kind == 1) hash.write_u64(key.face_key);
  hash.write_u32(key.id);
  hash.write_u32(key.pad);
  return hash.finish();
}

MsdfKey atlas_msdf_key(const GlyphKey& key) {
  return vesk_paint::software::msdf_key_of(key, std::max<std::uint8_t>(key.pad, 6));
}

// Lays the tiles out at most two per row. A limit of 8192 gives four tiles of 2048, so 4096 x 4096
// with pages of 512; 3000 gives two of 1024, so 2048 x 1024 with pages of 256; 1500 gives a single
// tile, 1024 x 1024.
AtlasGeometry glyph_atlas_geometry(std::uint32_t max_texture_dimension) {
  const std::uint32_t limit = usable_limit(max_texture_dimension);
  std::uint32_t tile = 2048, tiles = 4, page = 512;
  if (limit < 4096) {
    tile = std::min(1024u, limit);
    tiles = std::min(limit / tile, 2u);
    page = std::max(tile / 4, 1u);
  }
  const std::uint32_t counted = std::max(tiles, 1u);
  const std::uint32_t per_row = std::min(2u, counted);
  return {.width = per_row * tile, .height = (counted + per_row - 1) / per_row * tile, .page_side = std::min(page, tile)};
}

AtlasGeometry field_atlas_geometry(std::uint32_t max_texture_dimension) {
  const std::uint32_t limit = usable_limit(max_texture_dimension);
  const std::uint32_t side = limit >= 4096 ? 1024 : std::min(1024u, limit);
  return {.width = side, .height = side, .page_side = std::max(side / 4, 1u)};
}

// page_side must be at least 1 or the loops would not advance. With a side of 1023 and pages of
// 255, the columns start at 0, 255, 510, 765 and 1020, and the last is 3 texels wide.
template <class Key>
GlyphAtlas<Key> make_glyph_atlas(AtlasGeometry geometry, AtlasFormat format) {
  GlyphAtlas<Key> atlas;
  atlas.width = geometry.width;
  atlas.height = geometry.height;
  atlas.format = format;
  const std::uint32_t side = geometry.page_side;
  for (std::uint32_t y = 0; y < geometry.height; y += side) {
    for (std::uint32_t x = 0; x < geometry.width; x += side) {
      AtlasPage<Key> page;
      page.origin_x = x;
      page.origin_y = y;
      page.packer.width = std::min(side, geometry.width - x);
      page.packer.height = std::min(side, geometry.height - y);
      atlas.pages.push_back(std::move(page));
    }
  }
  return atlas;
}

template <class Key>
std::optional<PageCell> glyph_atlas_evict_page(GlyphAtlas<Key>& atlas, std::uint32_t w, std::uint32_t h,
                                               AtlasStats& stats) {
  for (std::uint32_t index = 0; index < atlas.pages.size(); ++index) {
    if (auto cell = atlas.pages[index].packer.allocate(w, h)) return PageCell{index, cell->x, cell->y};
  }
  // Only a page untouched this frame may go, and only one that can hold the cell once empty (an
  // edge page may be smaller than the others on either side).
  const std::uint32_t need = std::max(w, h);
  std::optional<std::uint32_t> victim;
  for (std::uint32_t index = 0; index < atlas.pages.size(); ++index) {
    const AtlasPage<Key>& page = atlas.pages[index];
    // Compares the cell's longer side with the page's shorter one, so a page that passes can hold
    // the cell in both directions. On equal last_used the lower index wins. Pages never used have
    // 0 and stay eligible, as frame starts at 1.
    if (page.last_used >= atlas.frame || std::min(page.packer.width, page.packer.height) < need) continue;
    if (!victim || page.last_used < atlas.pages[*victim].last_used) victim = index;
  }
  if (!victim) return std::nullopt;
  AtlasPage<Key>& page = atlas.pages[*victim];
  for (const Key& key : page.keys) {
    atlas.slots.erase(key);
    ++stats.glyphs_evicted;
  }
  page.keys.clear();
  page.packer.reset(page.packer.width, page.packer.height);
  ++stats.pages_evicted;
  const auto cell = page.packer.allocate(w, h);
  if (!cell) return std::nullopt;
  return PageCell{*victim, cell->x, cell->y};
}

void sort_glyph_requests(std::vector<GlyphKey>& requests) {
  std::stable_sort(requests.begin(), requests.end(),
                   [](const GlyphKey& a, const GlyphKey& b) { return coverage_order(a) < coverage_order(b); });
}

void sort_glyph_requests(std::vector<MsdfKey>& requests) {
  std::stable_sort(requests.begin(), requests.end(), [](const MsdfKey& a, const MsdfKey& b) { return a.id < b.id; });
}

template <class Key>
void dedup_glyph_keys(std::vector<Key>& sorted) {
  // std::unique drops only neighbouring equals, so the keys must be sorted first.
  sorted.erase(std::unique(sorted.begin(), sorted.end(), AtlasKeyEq<Key>{}), sorted.end());
}

template <class Key>
void glyph_residency(GlyphAtlas<Key>& atlas, std::span<const Key> requests,
                     const std::function<std::optional<GlyphBitmap>(const Key&)>& source, AtlasUploader& uploader,
                     AtlasStats& stats) {
  const std::uint32_t texel_bytes = bytes_per_texel(atlas.format);
  for (const Key& key : requests) {
    // A key that appears twice also ends here the second time, so it is uploaded once: its page
    // was marked in this frame and cannot have been emptied since.
    if (const auto found = atlas.slots.find(key); found != atlas.slots.end()) {
      atlas.pages[found->second.page].last_used = atlas.frame;
      continue;
    }
    // Rasterising comes before the search for a cell, so a glyph without a usable bitmap never
    // causes a page to be emptied.
    const std::optional<GlyphBitmap> bitmap = source(key);
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0) continue;
    const std::uint64_t bytes = std::uint64_t{bitmap->width} * bitmap->height * texel_bytes;
    if (bitmap->texels.size() < bytes) continue;  // a short raster would upload past its end
    // One spare column and row keep neighbouring cells from bleeding into each other.
    const auto cell = glyph_atlas_evict_page(atlas, bitmap->width + 1, bitmap->height + 1, stats);
    // Nothing is recorded for this key, so a later request tries it again.
    if (!cell) {
      ++stats.glyphs_without_room;
      continue;
    }
    AtlasPage<Key>& page = atlas.pages[cell->page];
    page.keys.push_back(key);
    page.last_used = atlas.frame;
    // The cell is relative to its page; adding the page's origin gives the texture position that
    // is stored and uploaded to.
    const AtlasSlot slot{page.origin_x + cell->x, page.origin_y + cell->y, cell->page};
    atlas.slots.insert_or_assign(key, slot);
    uploader.write_region(slot.x, slot.y, bitmap->width, bitmap->height, texel_bytes, bitmap->texels.first(bytes));
    stats.bytes_uploaded += bytes;
    ++stats.glyphs_uploaded;
  }
}

// The template bodies are defined in this source file, so another key type needs its own
// instantiations here to link.
template GlyphAtlas<GlyphKey> make_glyph_atlas<GlyphKey>(AtlasGeometry, AtlasFormat);
template GlyphAtlas<MsdfKey> make_glyph_atlas<MsdfKey>(AtlasGeometry, AtlasFormat);
template std::optional<PageCell> glyph_atlas_evict_page(GlyphAtlas<GlyphKey>&, std::uint32_t, std::uint32_t, AtlasStats&);
template std::optional<PageCell> glyph_atlas_evict_page(GlyphAtlas<MsdfKey>&, std::uint32_t, std::uint32_t, AtlasStats&);
template void dedup_glyph_keys(std::vector<GlyphKey>&);
template void dedup_glyph_keys(std::vector<MsdfKey>&);
template void glyph_residency(GlyphAtlas<GlyphKey>&, std::span<const GlyphKey>,
                              const std::function<std::optional<GlyphBitmap>(const GlyphKey&)>&, AtlasUploader&,
                              AtlasStats&);
template void glyph_residency(GlyphAtlas<MsdfKey>&, std::span<const MsdfKey>,
                              const std::function<std::optional<GlyphBitmap>(const MsdfKey&)>&, AtlasUploader&,
                              AtlasStats&);

}  // namespace vesk_render
