/*
 * Checks how glyph bitmaps are placed, kept and evicted in a paged atlas, without a GPU. A fake
 * source makes square bitmaps and counts its calls, while a recording uploader keeps what would
 * have been written to the texture. The frame helper sorts and dedups the requests before the
 * residency step, which places missing glyphs and marks the pages it uses. Tests advance the
 * atlas's frame number themselves, and eviction depends on it.
 */
#include "framework/gpu_render/glyph_atlas.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace vesk_render;

struct Upload {
  std::uint32_t x, y, w, h, bpt;
  std::vector<std::uint8_t> texels;
};
// Copies the texels, because the span is only a view of a buffer that the source refills when it
// makes the same glyph again.
struct RecordingUploader : AtlasUploader {
  std::vector<Upload> uploads;
  void write_region(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h, std::uint32_t bpt,
                    std::span<const std::uint8_t> texels) override {
    uploads.push_back({x, y, w, h, bpt, {texels.begin(), texels.end()}});
  }
};

// Face and size are the same for all these keys, so the id alone decides order and equality.
GlyphKey key(std::uint32_t id) { return {.kind = 1, .face_key = 7, .id = id, .size_bits = GlyphKey::bits_of(14)}; }

// Every glyph a square bitmap of `side`, its texels the glyph id.
struct SquareSource {
  explicit SquareSource(std::uint32_t side_ = 1) : side(side_) {}
  std::uint32_t side;
  // Holds the texels of each bitmap for as long as the source lives; a std::map does not move
  // existing entries when others are added.
  std::map<std::uint32_t, std::vector<std::uint8_t>> rasters;
  int calls = 0;
  // The returned function captures this object, so the source must outlive it.
  std::function<std::optional<GlyphBitmap>(const GlyphKey&)> fn() {
    return [this](const GlyphKey& k) -> std::optional<GlyphBitmap> {
      ++calls;
      auto& texels = rasters[k.id];
      texels.assign(std::size_t{side} * side, static_cast<std::uint8_t>(k.id));
      return GlyphBitmap{side, side, texels};
    };
  }
};

// A 2 x 1 atlas of 8 x 8 pages.
CoverageAtlas small_atlas() { return make_glyph_atlas<GlyphKey>({16, 8, 8}, AtlasFormat::r8); }

// Takes the requests by value, so sorting leaves the caller's list alone. Sorting first brings
// equal keys together for the dedup, and it makes placement follow the id, not the request order.
// The frame number is not advanced here.
void frame(CoverageAtlas& atlas, std::vector<GlyphKey> requests, SquareSource& source, RecordingUploader& up,
           AtlasStats& stats) {
  sort_glyph_requests(requests);
  dedup_glyph_keys(requests);
  glyph_residency<GlyphKey>(atlas, requests, source.fn(), up, stats);
}

TEST(GlyphAtlas, GeometryFollowsTheDeviceLimit) {
  struct Case {
    std::uint32_t limit;
    AtlasGeometry glyphs, fields;
    std::size_t glyph_pages, field_pages;
  };
  // Limits on both sides of a threshold: 4096 still gets the large glyph atlas, while 4095 drops
  // to 2048 × 1024 with 256-texel pages, 8 * 4 = 32 of them. A limit of 0 still yields one page of
  // one texel, so no side is ever zero.
  for (const Case& c : {Case{8192, {4096, 4096, 512}, {1024, 1024, 256}, 64, 16},
                        Case{4096, {4096, 4096, 512}, {1024, 1024, 256}, 64, 16},
                        Case{4095, {2048, 1024, 256}, {1024, 1024, 256}, 32, 16},
                        Case{2048, {2048, 1024, 256}, {1024, 1024, 256}, 32, 16},
                        Case{1024, {1024, 1024, 256}, {1024, 1024, 256}, 16, 16},
                        Case{1000, {1000, 1000, 250}, {1000, 1000, 250}, 16, 16},
                        Case{0, {1, 1, 1}, {1, 1, 1}, 1, 1}}) {
    SCOPED_TRACE(c.limit);
    const AtlasGeometry g = glyph_atlas_geometry(c.limit), f = field_atlas_geometry(c.limit);
    EXPECT_EQ(std::tie(g.width, g.height, g.page_side), std::tie(c.glyphs.width, c.glyphs.height, c.glyphs.page_side));
    EXPECT_EQ(std::tie(f.width, f.height, f.page_side), std::tie(c.fields.width, c.fields.height, c.fields.page_side));
    EXPECT_EQ(make_glyph_atlas<GlyphKey>(g, AtlasFormat::r8).pages.size(), c.glyph_pages);
    EXPECT_EQ(make_glyph_atlas<MsdfKey>(f, AtlasFormat::rgba8).pages.size(), c.field_pages);
  }
  // Sides that are not a multiple of the page side: the edge pages cover only what remains.
  const CoverageAtlas odd = make_glyph_atlas<GlyphKey>({10, 7, 4}, AtlasFormat::r8);
  // Width 10 splits into pages of 4, 4 and 2, and height 7 into 4 and 3, which makes 3 * 2 = 6.
  // Page 2 ends the first row and page 5 is the bottom right corner.
  ASSERT_EQ(odd.pages.size(), 6u);
  EXPECT_EQ(odd.pages[2].origin_x, 8u);
  EXPECT_EQ(odd.pages[2].packer.width, 2u);
  EXPECT_EQ(odd.pages[5].packer.height, 3u);
  EXPECT_EQ(make_glyph_atlas<GlyphKey>({1, 1, 1}, AtlasFormat::r8).frame, 1u);
}

TEST(GlyphAtlas, ShelvesTakeCellsFromHalfTheirHeight) {
  // The first cell opens a shelf of height 10, which then accepts heights 5 to 10. Height 4 opens
  // a shelf at y = 10, and height 11 opens another at y = 14 that ends at 25.
  ShelfPacker packer{{}, 32, 32, 0};
  EXPECT_EQ(packer.allocate(4, 10), (ShelfCell{0, 0}));
  EXPECT_EQ(packer.allocate(4, 5), (ShelfCell{4, 0}));
  EXPECT_EQ(packer.allocate(4, 4), (ShelfCell{0, 10}));  // too low for the first shelf
  EXPECT_EQ(packer.allocate(4, 11), (ShelfCell{0, 14}));
  EXPECT_FALSE(packer.allocate(0, 3));
  EXPECT_FALSE(packer.allocate(33, 3));
  EXPECT_EQ(packer.allocate(4, 8), (ShelfCell{8, 0}));
  EXPECT_FALSE(packer.allocate(30, 8));  // no shelf has 30 columns left, and 25 + 8 > 32
}

TEST(GlyphAtlas, ResidencyUploadsEachNewKeyOnceAndTouchesResidentOnes) {
  CoverageAtlas atlas = small_atlas();
  SquareSource source;
  RecordingUploader up;
  AtlasStats stats;
  frame(atlas, {key(5), key(3), key(5), key(3)}, source, up, stats);
  // Four requests hold two distinct keys, so the source is asked twice.
  EXPECT_EQ(source.calls, 2);
  ASSERT_EQ(up.uploads.size(), 2u);
  // Sorted by glyph id; a 1 x 1 bitmap takes a 2 x 2 cell.
  EXPECT_EQ(std::tie(up.uploads[0].x, up.uploads[0].y, up.uploads[0].w), std::tuple(0u, 0u, 1u));
  EXPECT_EQ(up.uploads[0].texels, std::vector<std::uint8_t>{3});
  EXPECT_EQ(std::tie(up.uploads[1].x, up.uploads[1].y), std::tuple(2u, 0u));
  EXPECT_EQ(stats, (AtlasStats{.bytes_uploaded = 2, .glyphs_uploaded = 2}));
  atlas.frame = 2;
  // Key 3 is already resident: nothing is drawn or uploaded, and only the last use of its page
  // moves to frame 2.
  frame(atlas, {key(3)}, source, up, stats);
  EXPECT_EQ(up.uploads.size(), 2u);
  EXPECT_EQ(atlas.pages[0].last_used, 2u);

  // Keys equal under the atlas's rule are one key: the face reference counts only for tag 1.
  GlyphKey a{.kind = 0, .face_key = 1, .id = 9}, b{.kind = 0, .face_key = 2, .id = 9};
  EXPECT_TRUE(glyph_key_eq(a, b));
  // Keys that compare equal must also hash equal, or a lookup in the slot map could miss a
  // resident glyph.
  EXPECT_EQ(AtlasKeyHash<GlyphKey>{}(a), AtlasKeyHash<GlyphKey>{}(b));
  a.kind = b.kind = 1;
  EXPECT_FALSE(glyph_key_eq(a, b));
  // A pad of 2 is raised to 6, while 9 is kept.
  EXPECT_EQ(atlas_msdf_key(GlyphKey{.id = 4, .pad = 2}).pad, 6);
  EXPECT_EQ(atlas_msdf_key(GlyphKey{.id = 4, .pad = 9}).pad, 9);
}

TEST(GlyphAtlas, EvictionEmptiesTheOldestPageNotUsedThisFrame) {
  // A cell is one texel larger than its bitmap on each axis, so side 7 needs 8 × 8, exactly one
  // page.
  SquareSource source(7);  // 8 x 8 cells: one glyph fills a page
  {
    SCOPED_TRACE("equal last use: the lower index goes, texels stay");
    CoverageAtlas atlas = small_atlas();
    RecordingUploader up;
    AtlasStats stats;
    frame(atlas, {key(1), key(2)}, source, up, stats);
    atlas.frame = 2;
    frame(atlas, {key(3)}, source, up, stats);
    EXPECT_EQ(stats.pages_evicted, 1u);
    EXPECT_EQ(stats.glyphs_evicted, 1u);
    EXPECT_FALSE(atlas.slots.contains(key(1)));
    EXPECT_EQ(atlas.slots.at(key(3)).page, 0u);
    EXPECT_EQ(atlas.slots.at(key(2)).page, 1u);
  }
  {
    SCOPED_TRACE("a page touched this frame stays even when it was the oldest");
    CoverageAtlas atlas = small_atlas();
    RecordingUploader up;
    AtlasStats stats;
    frame(atlas, {key(1)}, source, up, stats);  // page 0 at 1
    atlas.frame = 2;
    frame(atlas, {key(2)}, source, up, stats);  // page 1 at 2
    atlas.frame = 3;
    // Key 1 sorts first and marks page 0 as used in frame 3. That leaves page 1, last used in
    // frame 2, as the one page key 4 may empty.
    frame(atlas, {key(1), key(4)}, source, up, stats);
    EXPECT_TRUE(atlas.slots.contains(key(1)));
    EXPECT_EQ(atlas.slots.at(key(4)).page, 1u);
    EXPECT_FALSE(atlas.slots.contains(key(2)));
    // Both pages now serve frame 3: a further miss finds no victim and is dropped for this frame.
    frame(atlas, {key(6)}, source, up, stats);
    EXPECT_EQ(stats.glyphs_without_room, 1u);
    EXPECT_FALSE(atlas.slots.contains(key(6)));
  }
  {
    SCOPED_TRACE("a resident glyph whose page an earlier miss emptied is placed again");
    CoverageAtlas atlas = small_atlas();
    RecordingUploader up;
    AtlasStats stats;
    frame(atlas, {key(5), key(6)}, source, up, stats);
    atlas.frame = 2;
    source.calls = 0;
    frame(atlas, {key(1), key(5)}, source, up, stats);  // 1 evicts page 0 (key 5), then 5 evicts page 1
    // Key 5 was resident when the frame began, yet it is drawn again because key 1 took its page.
    EXPECT_EQ(source.calls, 2);
    EXPECT_TRUE(atlas.slots.contains(key(1)));
    EXPECT_TRUE(atlas.slots.contains(key(5)));
    EXPECT_EQ(stats.pages_evicted, 2u);
    EXPECT_EQ(up.uploads.back().texels, std::vector<std::uint8_t>(49, 5));
  }
  {
    SCOPED_TRACE("a bitmap of the page side takes no cell and empties nothing, every frame");
    CoverageAtlas atlas = small_atlas();
    RecordingUploader up;
    AtlasStats stats;
    frame(atlas, {key(1)}, source, up, stats);
    // Side 8 needs a 9 × 9 cell, which even an empty page cannot hold, so evicting would lose
    // glyphs for nothing. The miss is counted again in each of the two frames.
    SquareSource big(8);
    for (std::uint64_t f = 2; f <= 3; ++f) {
      atlas.frame = f;
      frame(atlas, {key(9)}, big, up, stats);
    }
    EXPECT_EQ(stats.glyphs_without_room, 2u);
    EXPECT_EQ(stats.pages_evicted, 0u);
    EXPECT_TRUE(atlas.slots.contains(key(1)));
  }
}

TEST(GlyphAtlas, FieldRequestsWithEqualIdsKeepTheirOrder) {
  std::vector<MsdfKey> requests;
  // Pads run down from 30 to 1 under one id, and the entry with id 1 then moves to the front.
  // Index i must hold pad 31 - i; thirty equal ids make it unlikely that an unstable sort passes
  // by luck.
  for (std::uint8_t pad = 30; pad > 0; --pad) requests.push_back({.kind = 1, .face_key = 1, .id = 2, .pad = pad});
  requests.push_back({.kind = 1, .face_key = 1, .id = 1, .pad = 3});
  sort_glyph_requests(requests);
  EXPECT_EQ(requests.front().id, 1u);
  for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].pad, 31 - i);
}

}  // namespace
