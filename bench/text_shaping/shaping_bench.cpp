// Itemisation with shaping against the floor of HarfBuzz shaping the same paragraph with a single
// face: what cluster coverage, fallback choice, bidi and segmenting cost on top. And a face match
// that the stack's cache answers, as every measured line asks for one.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/ours_beside_reference.h"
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
