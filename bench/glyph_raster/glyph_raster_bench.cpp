// Glyph rasterisation against FreeType 2.12 on the same glyphs, in one run:
// - distance fields of "a" to "z" (Noto Sans) and of 20 Han characters (Noto Sans CJK), baked
//   at the em of 64 with pad 6, beside FT_RENDER_MODE_SDF at 64 pixels per em with spread 6;
// - coverage masks of "a" to "z" at 14 px, hinted, beside FT_RENDER_MODE_NORMAL at 14 px.
// Every iteration makes every glyph of its set anew (no cache), so the time is per set.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <hb.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/paint/software/coverage_glyph.h"
#include "framework/paint/software/msdf.h"
#include "framework/text/fonts/shaping_font.h"

namespace {

namespace sw = vesk_paint::software;

const char kNotoSans[] = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const char kNotoSansCjk[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char32_t kHan[] = U"永語字国中文日本書漢愛道電話機械学習言葉";

struct GlyphSet {
  vesk_text::LoadedFace face;
  std::vector<std::uint32_t> glyphs;
};

std::optional<GlyphSet> glyph_set(const char* path, std::u32string_view characters) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
  auto face = vesk_text::LoadedFace::from_data(std::move(bytes), 0);
  if (!face) return std::nullopt;
  GlyphSet set{*face, {}};
  for (const char32_t c : characters) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(vesk_text::shaping_font(set.face)->font.get(), c, &glyph);
    set.glyphs.push_back(glyph);
  }
  return set;
}

const std::optional<GlyphSet>& latin() {
  static const auto set = glyph_set(kNotoSans, U"abcdefghijklmnopqrstuvwxyz");
  return set;
}
const std::optional<GlyphSet>& han() {
  static const auto set = glyph_set(kNotoSansCjk, kHan);
  return set;
}

// Every glyph of the set made by `make(key, stack)` once per iteration, in a stack holding its face.
template <class Make>
void each_glyph(benchmark::State& state, const std::optional<GlyphSet>& set, float size, Make make) {
  if (!set) {
    state.SkipWithError("the font is not installed");
    return;
  }
  vesk_text::FontStack stack = vesk_text::FontStack::make_default();
  stack.primary_faces = vesk_text::FaceList{set->face};
  const std::uint64_t face = vesk_text::face_key(set->face);
  for (auto _ : state) {
    for (const std::uint32_t glyph : set->glyphs) {
      make(sw::GlyphKey{1, face, glyph, sw::GlyphKey::bits_of(size), 0, 0, 0, 0}, stack);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set->glyphs.size()));
}

void msdf_bakes(benchmark::State& state, const std::optional<GlyphSet>& set) {
  each_glyph(state, set, 96.0f, [](const sw::GlyphKey& key, const vesk_text::FontStack& stack) {
    sw::GlyphCaches fresh;  // no field is ever found in the cache
    benchmark::DoNotOptimize(sw::rasterize_glyph(fresh, key, stack));
  });
}

void coverage_masks(benchmark::State& state, const std::optional<GlyphSet>& set, float size) {
  each_glyph(state, set, size, [](const sw::GlyphKey& key, const vesk_text::FontStack& stack) {
    benchmark::DoNotOptimize(sw::rasterize_coverage(key, stack));
  });
}

// FreeType renders each glyph of the set with one library and face opened outside the timing.
void freetype_renders(benchmark::State& state, const std::optional<GlyphSet>& set, float pixels, FT_Render_Mode mode) {
  if (!set) {
    state.SkipWithError("the font is not installed");
    return;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 ||
      FT_New_Memory_Face(library, set->face.data->data(), static_cast<FT_Long>(set->face.data->size()), 0, &face) != 0) {
    state.SkipWithError("FreeType cannot open the font");
    return;
  }
  FT_Int spread = sw::kMinMsdfPad;
  FT_Property_Set(library, "sdf", "spread", &spread);
  FT_Property_Set(library, "bsdf", "spread", &spread);
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(pixels * 64.0f), 72, 72);
  const FT_Int32 load = mode == FT_RENDER_MODE_SDF ? FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP : FT_LOAD_NO_BITMAP;
  for (auto _ : state) {
    for (const std::uint32_t glyph : set->glyphs) {
      if (FT_Load_Glyph(face, glyph, load) == 0 && FT_Render_Glyph(face->glyph, mode) == 0) {
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set->glyphs.size()));
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

void BM_MsdfBakeLatin(benchmark::State& state) { msdf_bakes(state, latin()); }
void BM_FreeTypeSdfLatin(benchmark::State& state) { freetype_renders(state, latin(), sw::kMsdfEm, FT_RENDER_MODE_SDF); }
void BM_MsdfBakeHan(benchmark::State& state) { msdf_bakes(state, han()); }
void BM_FreeTypeSdfHan(benchmark::State& state) { freetype_renders(state, han(), sw::kMsdfEm, FT_RENDER_MODE_SDF); }
void BM_CoverageLatin14(benchmark::State& state) { coverage_masks(state, latin(), 14.0f); }
void BM_FreeTypeNormalLatin14(benchmark::State& state) { freetype_renders(state, latin(), 14.0f, FT_RENDER_MODE_NORMAL); }

BENCHMARK(BM_MsdfBakeLatin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeSdfLatin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MsdfBakeHan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeSdfHan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverageLatin14)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeNormalLatin14)->Unit(benchmark::kMicrosecond);

}  // namespace
