// One frame of 80 text runs (Noto Sans, 11 to 30 px, a few lines of UI text each) at 1280 × 800:
// - draw_ops on a fresh canvas (every glyph rasterised anew) and on one kept from frame to frame;
// - the layout alone (itemisation and shaping of every run), reported as a share of the warm frame;
// - cairo 1.16 with cairo-ft showing the same glyph ids at the same positions (cairo_show_glyphs).
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/text_layout.h"
#include "framework/text/font_request.h"

namespace {

namespace sw = vesk_paint::software;

const char kNotoSans[] = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
constexpr std::uint32_t kWidth = 1280, kHeight = 800;

const char* const kTexts[] = {
    "Dictation ready", "Press the shortcut to start speaking", "Transcribing…", "Settings",
    "Microphone: USB Audio Device", "Language: English (United Kingdom)", "Recent notes", "Quarterly report draft",
    "The quick brown fox jumps over the lazy dog", "Sphinx of black quartz, judge my vow", "12:45", "Saved",
};

// The font bytes stay here beside the stack because FreeType reads a memory face in place, so they
// must outlive the FT_Face opened on them.
struct Frame {
  std::vector<uint8_t> font;
  vesk_text::FontStack stack;
  std::vector<vesk_ui::PaintOp> ops;
};

// Built on the first call and shared by the benchmarks after that, so file reading and face
// loading happen once. It is empty when the font file can't be opened or its face doesn't load,
// and each benchmark then skips with an error.
const std::optional<Frame>& frame() {
  static const std::optional<Frame> built = []() -> std::optional<Frame> {
    std::ifstream in(kNotoSans, std::ios::binary);
    if (!in) return std::nullopt;
    Frame f;
    f.font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto face = vesk_text::LoadedFace::from_data(std::make_shared<const std::vector<std::uint8_t>>(f.font), 0);
    if (!face) return std::nullopt;
    f.stack = vesk_text::FontStack::make_default();
    f.stack.primary_faces = vesk_text::FaceList{*face};
    for (int i = 0; i < 80; ++i) {
      vesk_ui::PaintOp::Text op;
      // Four columns 316 px apart and twenty rows 38 px apart; the 0.3 step moves runs off whole
      // pixels. Run 5 lands at x = 12 + 316 + 1.5 = 329.5 and y = 24 + 38 = 62, and the last row
      // sits at y = 746, inside the 800 px height.
      op.x = 12.0f + static_cast<float>(i % 4) * 316.0f + 0.3f * static_cast<float>(i % 7);
      op.y = 24.0f + static_cast<float>(i / 4) * 38.0f;
      // 7 and 20 share no factor, so twenty runs in a row take each whole size from 11 to 30 once:
      // run 3 gets 11 + 21 % 20 = 12.
      op.size = 11.0f + static_cast<float>((i * 7) % 20);
      op.text = kTexts[i % std::size(kTexts)];
      op.color = {0.1f, 0.1f, 0.12f, 1.0f};
      f.ops.push_back({std::move(op)});
    }
    return f;
  }();
  return built;
}

// Returns one glyph list per op, in op order; the cairo benchmark relies on that to pair list i
// with the size of op i. Each op must hold a Text, as std::get throws otherwise.
std::vector<std::vector<sw::GlyphEntry>> layout_all(const Frame& f) {
  std::vector<std::vector<sw::GlyphEntry>> runs;
  for (const vesk_ui::PaintOp& op : f.ops) {
    const auto& t = std::get<vesk_ui::PaintOp::Text>(op.value);
    sw::TextRunRequest r;
    r.text = t.text;
    r.family_key = vesk_text::font_family_key(t.family);
    r.x = t.x;
    r.y = t.y;
    r.size = t.size;
    runs.push_back(sw::draw_text_run(r, f.stack));
  }
  return runs;
}

void BM_DrawOpsCold(benchmark::State& state) {
  const auto& f = frame();
  if (!f) return state.SkipWithError("Noto Sans is not installed");
  for (auto _ : state) {
    // Making the canvas and setting its font stack happen inside the loop, so both count towards
    // the cold time.
    sw::SoftwareCanvas canvas = sw::SoftwareCanvas::make(kWidth, kHeight);
    canvas.set_font_stack(f->stack);
    canvas.draw_ops(f->ops);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
}
BENCHMARK(BM_DrawOpsCold)->Unit(benchmark::kMillisecond);

void BM_DrawOpsWarm(benchmark::State& state) {
  const auto& f = frame();
  if (!f) return state.SkipWithError("Noto Sans is not installed");
  sw::SoftwareCanvas canvas = sw::SoftwareCanvas::make(kWidth, kHeight);
  canvas.set_font_stack(f->stack);
  // This untimed draw comes first so that the loop below measures a canvas that has already drawn
  // these ops.
  canvas.draw_ops(f->ops);
  // The layout's share: the layout alone timed beside the frames, in the same process.
  const auto layout_start = std::chrono::steady_clock::now();
  // The layout time is the mean of 20 rounds, taken before the state loop so that it doesn't add
  // to the reported frame time.
  constexpr int kLayoutRounds = 20;
  for (int i = 0; i < kLayoutRounds; ++i) benchmark::DoNotOptimize(layout_all(*f));
  const double layout_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - layout_start).count() / kLayoutRounds;
  const auto frames_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    canvas.draw_ops(f->ops);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  // Mean wall time per frame; the max keeps the divisor at 1 or more. A layout of 2 ms beside a
  // frame of 8 ms would give a share of 0.25.
  const double frame_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - frames_start).count() /
                         static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["layout_share"] = layout_s / frame_s;
  state.counters["layout_ms"] = layout_s * 1e3;
}
BENCHMARK(BM_DrawOpsWarm)->Unit(benchmark::kMillisecond);

void BM_CairoShowGlyphs(benchmark::State& state) {
  const auto& f = frame();
  if (!f) return state.SkipWithError("Noto Sans is not installed");
  const auto runs = layout_all(*f);
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  FT_New_Memory_Face(library, f->font.data(), static_cast<FT_Long>(f->font.size()), 0, &face);
  cairo_font_face_t* font_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_face(cr, font_face);
  std::vector<std::vector<cairo_glyph_t>> glyphs;
  for (const auto& run : runs) {
    std::vector<cairo_glyph_t> g;
    for (const sw::GlyphEntry& e : run) {
      // The subpixel field counts quarter pixels: x = 329 with subpixel 2 is shown at 329.5.
      g.push_back({e.id, static_cast<double>(e.x) + e.subpixel * 0.25, static_cast<double>(e.y)});
    }
    glyphs.push_back(std::move(g));
  }
  for (auto _ : state) {
    cairo_set_source_rgba(cr, 0.82, 0.95, 0.88, 1);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0.1, 0.1, 0.12, 1);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      // The size is set again for each run because neighbouring runs differ in size.
      cairo_set_font_size(cr, std::get<vesk_ui::PaintOp::Text>(f->ops[i].value).size);
      cairo_show_glyphs(cr, glyphs[i].data(), static_cast<int>(glyphs[i].size()));
    }
    // Flushing completes any pending drawing before the pixel data is read, so that work falls
    // inside the iteration.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(font_face);
  // The face goes before its library, since FT_Done_FreeType also discards the faces still open in
  // it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_CairoShowGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
