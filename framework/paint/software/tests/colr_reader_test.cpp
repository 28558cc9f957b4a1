#include "framework/paint/software/colr_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/paint/software/colour_glyph.h"
#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/text/fonts/face_tables.h"

namespace vesk_paint::software {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, std::uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Paints as byte strings; a paint's children follow it, so its child offsets count from its start.
Bytes solid(std::uint16_t palette_index) {
  Bytes b{2};
  put(b, palette_index, 2);
  put(b, 0x4000, 2);  // alpha 1
  return b;
}
Bytes glyph_paint(std::uint16_t glyph, const Bytes& child) {
  Bytes b{10};
  put(b, 6, 3);
  put(b, glyph, 2);
  return cat(b, child);
}
Bytes translate(std::int16_t dx, std::int16_t dy, const Bytes& child) {
  Bytes b{14};
  put(b, 8, 3);
  put(b, static_cast<std::uint16_t>(dx), 2);
  put(b, static_cast<std::uint16_t>(dy), 2);
  return cat(b, child);
}
Bytes colr_glyph(std::uint16_t glyph) {
  Bytes b{11};
  put(b, glyph, 2);
  return b;
}
Bytes colr_layers(std::uint8_t count, std::uint32_t first) {
  Bytes b{1, count};
  put(b, first, 4);
  return b;
}
Bytes translates(int n, const Bytes& inner) {
  Bytes b = inner;
  for (int i = 0; i < n; ++i) b = translate(1, 0, b);
  return b;
}

struct V0Glyph {
  std::uint16_t glyph, first_layer, layer_count;
};
// A COLR table: version 1 base glyph paints and layer paints, an optional clip list (its bytes as
// they stand, offsets from its own start) and optional version 0 records.
struct Table {
  using Glyphs = std::vector<std::pair<std::uint16_t, Bytes>>;
  explicit Table(Glyphs glyphs = {}, std::vector<Bytes> layers = {}, Bytes clip_list = {})
      : glyphs(std::move(glyphs)), layers(std::move(layers)), clip_list(std::move(clip_list)) {}

  Glyphs glyphs;
  std::vector<Bytes> layers;
  Bytes clip_list;
  std::vector<V0Glyph> v0_glyphs;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> v0_layers;

  Bytes build() const {
    Bytes list;
    put(list, glyphs.size(), 4);
    std::uint64_t at = 4 + glyphs.size() * 6;
    for (const auto& [glyph, paint] : glyphs) {
      put(list, glyph, 2);
      put(list, at, 4);
      at += paint.size();
    }
    for (const auto& [glyph, paint] : glyphs) list = cat(list, paint);
    Bytes layer_list;
    put(layer_list, layers.size(), 4);
    at = 4 + layers.size() * 4;
    for (const Bytes& paint : layers) {
      put(layer_list, at, 4);
      at += paint.size();
    }
    for (const Bytes& paint : layers) layer_list = cat(layer_list, paint);
    if (layers.empty()) layer_list.clear();
    Bytes v0;
    for (const V0Glyph& g : v0_glyphs) {
      put(v0, g.glyph, 2);
      put(v0, g.first_layer, 2);
      put(v0, g.layer_count, 2);
    }
    const std::uint64_t v0_layers_at = 34 + list.size() + layer_list.size() + clip_list.size() + v0.size();
    for (const auto& [glyph, index] : v0_layers) {
      put(v0, glyph, 2);
      put(v0, index, 2);
    }
    Bytes b;
    put(b, 1, 2);
    put(b, v0_glyphs.size(), 2);
    put(b, v0_glyphs.empty() ? 0 : 34 + list.size() + layer_list.size() + clip_list.size(), 4);
    put(b, v0_layers.empty() ? 0 : v0_layers_at, 4);
    put(b, v0_layers.size(), 2);
    put(b, 34, 4);
    put(b, layers.empty() ? 0 : 34 + list.size(), 4);
    put(b, clip_list.empty() ? 0 : 34 + list.size() + layer_list.size(), 4);
    put(b, 0, 4);
    put(b, 0, 4);
    return cat(cat(cat(cat(b, list), layer_list), clip_list), v0);
  }
};

// One clip of glyphs first..last with a box of the given format.
Bytes clip_list(std::uint16_t first, std::uint16_t last, std::uint8_t box_format, std::uint32_t box_offset = 12) {
  Bytes b{1};
  put(b, 1, 4);
  put(b, first, 2);
  put(b, last, 2);
  put(b, box_offset, 3);
  b.push_back(box_format);
  for (const std::int16_t v : {100, 200, 300, 400}) put(b, static_cast<std::uint16_t>(v), 2);
  if (box_format == 2) put(b, 0xFFFFFFFF, 4);
  return b;
}

// Layers i = 0..n-2 each paint layers i+1 and i+2, the last two are solid: no cycle, but the
// walk takes about fib(n) paints.
Table fan_out(int n) {
  Table t;
  t.glyphs = {{1, colr_layers(1, 0)}};
  for (int i = 0; i + 2 < n; ++i) t.layers.push_back(colr_layers(2, static_cast<std::uint32_t>(i + 1)));
  t.layers.push_back(glyph_paint(9, solid(0)));
  t.layers.push_back(glyph_paint(9, solid(1)));
  return t;
}

TEST(ColrReader, WellFormedGraphsBecomePainterCalls) {
  {
    const Table t{{{5, glyph_paint(9, solid(2))}}};
    const auto commands = read_colr_glyph(t.build(), 5);
    ASSERT_TRUE(commands);
    ASSERT_EQ(commands->size(), 3u);
    EXPECT_EQ(std::get<ColrClipGlyph>((*commands)[0]).glyph, 9u);
    EXPECT_EQ(std::get<SolidBrush>(std::get<ColrPaintBrush>((*commands)[1]).brush).palette_index, 2u);
    EXPECT_TRUE(std::holds_alternative<ColrClipPop>((*commands)[2]));
    EXPECT_FALSE(read_colr_glyph(t.build(), 4));  // not a colour glyph
  }
  {
    // A clip box (both formats) around the graph, and around a colour glyph another one paints.
    for (const std::uint8_t format : {1, 2}) {
      const Table t{{{5, glyph_paint(9, solid(2))}, {6, colr_glyph(5)}}, {}, clip_list(5, 5, format)};
      for (const std::uint32_t glyph : {5u, 6u}) {
        const auto commands = read_colr_glyph(t.build(), glyph);
        ASSERT_TRUE(commands) << glyph;
        ASSERT_EQ(commands->size(), 5u);
        const auto& box = std::get<ColrClipBox>(commands->front());
        EXPECT_EQ((std::array{box.x0, box.y0, box.x1, box.y1}), (std::array{100.0f, 200.0f, 300.0f, 400.0f}));
        EXPECT_TRUE(std::holds_alternative<ColrClipPop>(commands->back()));
      }
    }
  }
  {
    // The version 1 graph of a glyph wins over its version 0 layers; a glyph only in version 0
    // still gets its layers.
    Table t{{{5, glyph_paint(9, solid(2))}}};
    t.v0_glyphs = {{5, 0, 1}, {7, 1, 2}};
    t.v0_layers = {{20, 0}, {21, 1}, {22, 0xFFFF}};
    const auto v1 = read_colr_glyph(t.build(), 5);
    ASSERT_TRUE(v1);
    EXPECT_EQ(std::get<ColrClipGlyph>(v1->front()).glyph, 9u);
    const auto v0 = read_colr_glyph(t.build(), 7);
    ASSERT_TRUE(v0);
    ASSERT_EQ(v0->size(), 6u);
    EXPECT_EQ(std::get<ColrClipGlyph>((*v0)[3]).glyph, 22u);
    EXPECT_EQ(std::get<SolidBrush>(std::get<ColrPaintBrush>((*v0)[4]).brush).palette_index, 0xFFFF);
  }
  {
    // A shared layer painted twice is no cycle; 63 transforms over a glyph and its brush are within
    // the depth limit.
    const auto shared = read_colr_glyph(fan_out(12).build(), 1);
    EXPECT_TRUE(shared);
    const Table deep{{{1, translates(kMaxColrPaintDepth - 1, glyph_paint(9, solid(0)))}}};
    const auto commands = read_colr_glyph(deep.build(), 1);
    ASSERT_TRUE(commands);
    EXPECT_EQ(commands->size(), 2u * (kMaxColrPaintDepth - 1) + 3);
  }
}

TEST(ColrReader, MalformedTablesGiveNoColourGlyph) {
  struct Case {
    std::string name;
    Bytes table;
    std::uint32_t glyph = 1;
  };
  std::vector<Case> cases;
  const auto add = [&](std::string name, const Table& t, std::uint32_t glyph = 1) {
    cases.push_back({std::move(name), t.build(), glyph});
  };
  const Bytes good = Table{{{1, glyph_paint(9, solid(0))}}}.build();
  {
    Bytes b = good;
    b[34 + 4 + 2 + 3] = 0xFF;  // the base glyph's paint offset, past the end
    cases.push_back({"paint offset past the end", b});
  }
  {
    Bytes b = good;
    b[34 + 10 + 3] = 0xFF;  // the glyph paint's child offset, past the end
    cases.push_back({"child offset past the end", b});
  }
  {
    Bytes b = good;
    b[34 + 10 + 1] = b[34 + 10 + 2] = b[34 + 10 + 3] = 0;
    cases.push_back({"null child offset", b});
  }
  {
    Bytes b = good;
    b[34 + 3] = 200;  // 200 base glyph records in a table with one
    cases.push_back({"base glyph list past the end", b});
  }
  cases.push_back({"version 1 header cut short", Bytes(good.begin(), good.begin() + 20)});
  cases.push_back({"empty table", {}});
  add("colour glyph cycle", Table{{{1, colr_glyph(2)}, {2, colr_glyph(1)}}});
  add("colour glyph cycle from its other end", Table{{{1, colr_glyph(2)}, {2, colr_glyph(1)}}}, 2);
  add("colour glyph painting itself", Table{{{1, translate(5, 5, colr_glyph(1))}}});
  add("colour glyph that is not there", Table{{{1, colr_glyph(3)}}});
  add("layer cycle", Table{{{1, colr_layers(1, 0)}}, {colr_layers(1, 0)}});
  add("layers past the layer list", Table{{{1, colr_layers(3, 0)}}, {solid(0), solid(1)}});
  add("layers without a layer list", Table{{{1, colr_layers(1, 0)}}});
  add("depth overflow", Table{{{1, translates(kMaxColrPaintDepth, glyph_paint(9, solid(0)))}}});
  add("paint count overflow", fan_out(26));
  add("unknown paint format", Table{{{1, glyph_paint(9, Bytes{33, 0, 0, 0, 0, 0, 0, 0})}}});
  add("paint format 0", Table{{{1, glyph_paint(9, Bytes{0, 0, 0, 0})}}});
  add("paint cut short by the table's end", Table{{{1, Bytes{14, 0, 0, 8, 0}}}});
  add("unknown clip box format", Table{{{1, glyph_paint(9, solid(0))}}, {}, clip_list(1, 1, 3)});
  add("clip box past the end", Table{{{1, glyph_paint(9, solid(0))}}, {}, clip_list(1, 1, 1, 0xFFFF)});
  {
    Bytes colour_line{0};
    put(colour_line, 50, 2);  // 50 stops, none there
    Bytes linear{4};
    put(linear, 16, 3);
    for (int i = 0; i < 6; ++i) put(linear, 0, 2);
    add("colour line past the end", Table{{{1, glyph_paint(9, cat(linear, colour_line))}}});
  }
  {
    Table t;
    t.v0_glyphs = {{1, 1, 5}};
    t.v0_layers = {{20, 0}};
    add("version 0 layers past the records", t);
  }

  ASSERT_TRUE(read_colr_glyph(good, 1));
  for (const Case& c : cases) EXPECT_FALSE(read_colr_glyph(c.table, c.glyph)) << c.name;
  // Every cut of a well-formed table loses part of the glyph's paint.
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(read_colr_glyph(std::span(good).first(n), 1)) << "cut at " << n;
  }
}

// Not a fuzzer: every byte of the fixture's COLR table set in turn to 0, 0xFF and its own
// complement, and the whole table cut at every length. Whatever the reader makes of it, it reads
// inside the table (the sanitiser build checks that), stays within its paint limit and ends; the
// version 1 glyphs then go through the whole image path with the damaged table in the font.
TEST(ColrReader, DamagedFixtureTablesAreReadSafely) {
  auto face = vesk_text_test::installed_face(std::filesystem::path(VESK_COLOUR_FIXTURES) / "colour_fixture.ttf");
  ASSERT_TRUE(face) << face.error();
  const vesk_text::HbFace hb = vesk_text::open_hb_face(face->data, face->index);
  const vesk_text::FaceTable table(hb.get(), "COLR");
  const Bytes colr(table.bytes().begin(), table.bytes().end());
  ASSERT_GT(colr.size(), 100u);
  const std::size_t colr_at = static_cast<std::size_t>(table.bytes().data() - face->data->data());
  const std::uint32_t glyph_count = hb_face_get_glyph_count(hb.get());

  std::size_t read = 0;
  const auto read_all = [&](std::span<const std::uint8_t> bytes) {
    for (std::uint32_t glyph = 0; glyph < glyph_count; ++glyph) {
      if (const auto commands = read_colr_glyph(bytes, glyph)) {
        ++read;
        EXPECT_LE(commands->size(), 3 * kMaxColrPaintVisits + 2);
      }
    }
  };
  for (std::size_t at = 0; at < colr.size(); ++at) {
    for (const int value : {0x00, 0xFF, colr[at] ^ 0xFF}) {
      Bytes damaged = colr;
      damaged[at] = static_cast<std::uint8_t>(value);
      read_all(damaged);
    }
  }
  for (std::size_t n = 0; n < colr.size(); ++n) read_all(std::span(colr).first(n));
  EXPECT_GT(read, 0u);

  // Through the painter and rasteriser: every other byte of the table set to 0xFF in the font.
  const std::uint32_t first_v1 = testing::glyph_of(*face, U'b');
  for (std::size_t at = 0; at < colr.size(); at += 2) {
    Bytes font = *face->data;
    font[colr_at + at] = 0xFF;
    const auto damaged = vesk_text::face_from_bytes(std::move(font));
    ASSERT_TRUE(damaged);
    const vesk_text::FontStack stack = testing::stack_of({*damaged});
    GlyphCaches caches;
    for (const std::uint32_t glyph : {first_v1, testing::glyph_of(*face, U'c'), testing::glyph_of(*face, U'u')}) {
      GlyphKey key = testing::face_glyph_key(*damaged, glyph, 24);
      key.is_color = 1;
      if (const auto image = draw_color_glyph(caches, key, stack)) {
        EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4);
      }
    }
  }
}

}  // namespace
}  // namespace vesk_paint::software
