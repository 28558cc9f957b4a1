// Itemisation with shaping against the floor of HarfBuzz shaping the same paragraph with a single
// face: what cluster coverage, fallback choice, bidi and segmenting cost on top. And a face match
// that the stack's cache answers, as every measured line asks for one.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/text/fonts/bidi_runs.h"
#include "framework/text/fonts/face_matching.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/itemize.h"
#include "framework/text/fonts/shaping_font.h"

namespace {

const std::filesystem::path kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const std::filesystem::path kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const std::filesystem::path kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const std::filesystem::path kHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";

std::optional<vesk_text::FaceList> first_face(const std::filesystem::path& path) {
  const auto faces = vesk_text::font_file_faces(path);
  if (!faces || faces->faces->empty()) return std::nullopt;
  return vesk_text::FaceList{faces->faces->front()};
}

std::string paragraph(const std::string& piece) {
  std::string text;
  while (text.size() + piece.size() <= 1024) text += piece;
  return text;
}

struct Paragraph {
  const char* name;
  std::string text;
  std::filesystem::path reference_face;  // the face HarfBuzz alone shapes it with
};

const Paragraph& paragraph_of(int kind) {
  static const Paragraph paragraphs[] = {
      {"latin", paragraph("The quick brown fox jumps over the lazy dog. "), kNotoSans},
      {"emoji", paragraph("Meet at noon \U0001F600 bring cake \U0001F382 and tea \u2615\uFE0F. "), kNotoSans},
      {"cjk", paragraph("\u4ECA\u5929\u7684\u5929\u6C14\u5F88\u597D\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\u3002"),
       kCjk},
      {"hebrew_latin", paragraph("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD with Latin words \u05D1\u05D9\u05EA. "),
       kHebrew},
  };
  return paragraphs[kind];
}

std::optional<vesk_text::FontStack> shaping_stack() {
  const auto primary = first_face(kNotoSans);
  const auto emoji = first_face(kEmoji);
  const auto cjk = first_face(kCjk);
  const auto hebrew = first_face(kHebrew);
  if (!primary || !emoji || !cjk || !hebrew) return std::nullopt;
  vesk_text::FontStack stack = vesk_text::FontStack::make_default();
  stack.primary_faces = *primary;
  stack.fallbacks = {{*emoji, vesk_text::kCjkNone}, {*cjk, vesk_text::kCjkNone}, {*hebrew, vesk_text::kCjkNone}};
  return stack;
}

void BM_ItemizeAndShape(benchmark::State& state) {
  const auto stack = shaping_stack();
  if (!stack) {
    state.SkipWithError("the Noto faces are not installed");
    return;
  }
  const Paragraph& text = paragraph_of(static_cast<int>(state.range(0)));
  state.SetLabel(text.name);
  const vesk_text::FontRequest request;
  for (auto _ : state) {
    auto runs = vesk_text::itemize_font_runs(*stack, text.text, request);
    benchmark::DoNotOptimize(runs);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.text.size()));
}
BENCHMARK(BM_ItemizeAndShape)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_HarfBuzzShapeOneFace(benchmark::State& state) {
  const Paragraph& text = paragraph_of(static_cast<int>(state.range(0)));
  const auto face = first_face(text.reference_face);
  if (!face) {
    state.SkipWithError("the Noto faces are not installed");
    return;
  }
  state.SetLabel(text.name);
  const auto font = vesk_text::shaping_font(face->front());
  hb_buffer_t* buffer = hb_buffer_create();
  for (auto _ : state) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.text.data(), static_cast<int>(text.text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font->font.get(), buffer, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
  }
  hb_buffer_destroy(buffer);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.text.size()));
}
BENCHMARK(BM_HarfBuzzShapeOneFace)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Itemising over the stack and HarfBuzz with the one face in turn on the same paragraph each
// iteration, so a loaded machine slows both alike; the counters are the medians and their ratio.
void BM_ItemizeBesideHarfBuzz(benchmark::State& state) {
  const auto stack = shaping_stack();
  const Paragraph& text = paragraph_of(static_cast<int>(state.range(0)));
  const auto face = first_face(text.reference_face);
  if (!stack || !face) {
    state.SkipWithError("the Noto faces are not installed");
    return;
  }
  state.SetLabel(text.name);
  const vesk_text::FontRequest request;
  const auto font = vesk_text::shaping_font(face->front());
  hb_buffer_t* buffer = hb_buffer_create();
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        auto runs = vesk_text::itemize_font_runs(*stack, text.text, request);
        benchmark::DoNotOptimize(runs);
      },
      [&] {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text.text.data(), static_cast<int>(text.text.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font->font.get(), buffer, nullptr, 0);
        benchmark::DoNotOptimize(hb_buffer_get_length(buffer));
      },
      bench_common::kMicroseconds);
  hb_buffer_destroy(buffer);
}
BENCHMARK(BM_ItemizeBesideHarfBuzz)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A run of one face within one level run of the itemised text, as the itemisation split it.
struct FaceRun {
  std::size_t start = 0;
  std::size_t end = 0;
  bool right_to_left = false;
  std::shared_ptr<const vesk_text::ShapingFont> font;
};

// The face runs of the text's itemisation over the stack, read off its glyphs: neighbouring glyphs
// of one face in one level run, over the clusters they cover.
std::vector<FaceRun> face_runs_of(const vesk_text::FontStack& stack, const std::string& text) {
  std::vector<FaceRun> runs;
  const auto glyphs = vesk_text::itemize_font_runs(stack, text, vesk_text::FontRequest{});
  if (!glyphs) return runs;
  std::vector<std::size_t> cluster_starts;
  for (const vesk_text::FontRun& glyph : *glyphs) cluster_starts.push_back(glyph.cluster);
  std::sort(cluster_starts.begin(), cluster_starts.end());
  const std::vector<vesk_text::LevelRun> levels = vesk_text::bidi_level_runs(text);
  const vesk_text::LoadedFace* face = nullptr;
  std::size_t level = levels.size();
  for (const vesk_text::FontRun& glyph : *glyphs) {
    const auto in_level = std::find_if(levels.begin(), levels.end(), [&](const vesk_text::LevelRun& run) {
      return glyph.cluster >= run.start && glyph.cluster < run.end;
    });
    const auto glyph_level = static_cast<std::size_t>(in_level - levels.begin());
    const auto next = std::upper_bound(cluster_starts.begin(), cluster_starts.end(), std::size_t{glyph.cluster});
    const std::size_t cluster_end = next == cluster_starts.end() ? text.size() : *next;
    if (&glyph.face != face || glyph_level != level || runs.empty()) {
      face = &glyph.face;
      level = glyph_level;
      runs.push_back({glyph.cluster, cluster_end, in_level != levels.end() && in_level->right_to_left(),
                      vesk_text::shaping_font(glyph.face)});
    }
    runs.back().start = std::min<std::size_t>(runs.back().start, glyph.cluster);
    runs.back().end = std::max(runs.back().end, cluster_end);
  }
  return runs;
}

// Itemising over the stack beside HarfBuzz shaping each face run of that itemisation with its face,
// in its level run's direction and in the context of the whole text, one call per run: the shaper's
// own cost of the runs, without choosing faces or bidi. Ours shapes fewer pieces where it can; the
// counters say how many runs there are and how many pieces ours gave the shaper.
void BM_ItemizeBesideHarfBuzzFaceRuns(benchmark::State& state) {
  const auto stack = shaping_stack();
  if (!stack) {
    state.SkipWithError("the Noto faces are not installed");
    return;
  }
  const Paragraph& text = paragraph_of(static_cast<int>(state.range(0)));
  state.SetLabel(text.name);
  const vesk_text::FontRequest request;
  const std::vector<FaceRun> runs = face_runs_of(*stack, text.text);
  vesk_text::SegmentShapingStats stats;
  benchmark::DoNotOptimize(vesk_text::itemize_font_runs(*stack, text.text, request, stats));
  static constexpr hb_feature_t kFeatures[] = {{HB_TAG('k', 'e', 'r', 'n'), 1, 0, ~0u},
                                               {HB_TAG('l', 'i', 'g', 'a'), 1, 0, ~0u},
                                               {HB_TAG('c', 'a', 'l', 't'), 1, 0, ~0u}};
  hb_buffer_t* buffer = hb_buffer_create();
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        auto glyphs = vesk_text::itemize_font_runs(*stack, text.text, request);
        benchmark::DoNotOptimize(glyphs);
      },
      [&] {
        unsigned glyphs = 0;
        for (const FaceRun& run : runs) {
          hb_buffer_clear_contents(buffer);
          hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
          hb_buffer_add_utf8(buffer, text.text.data(), static_cast<int>(text.text.size()),
                             static_cast<unsigned>(run.start), static_cast<int>(run.end - run.start));
          hb_buffer_set_direction(buffer, run.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
          hb_buffer_guess_segment_properties(buffer);
          hb_shape(run.font->font.get(), buffer, kFeatures, 3);
          glyphs += hb_buffer_get_length(buffer);
        }
        benchmark::DoNotOptimize(glyphs);
      },
      bench_common::kMicroseconds);
  hb_buffer_destroy(buffer);
  state.counters["face_runs"] = static_cast<double>(runs.size());
  state.counters["our_shaper_calls"] = static_cast<double>(stats.shaper_calls);
}
BENCHMARK(BM_ItemizeBesideHarfBuzzFaceRuns)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CachedFaceMatch(benchmark::State& state) {
  const auto stack = shaping_stack();
  if (!stack) {
    state.SkipWithError("the Noto faces are not installed");
    return;
  }
  vesk_text::FontRequest request;
  request.weight = 700;
  request.italic = 1;
  const vesk_text::FaceList& faces = *stack->primary_faces;
  benchmark::DoNotOptimize(vesk_text::match_family_face(*stack, faces, request));
  for (auto _ : state) benchmark::DoNotOptimize(vesk_text::match_family_face(*stack, faces, request));
}
BENCHMARK(BM_CachedFaceMatch);

}  // namespace

BENCHMARK_MAIN();
