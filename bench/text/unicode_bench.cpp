// Line break opportunities and grapheme clusters over 1 MB of mixed text: ours, beside ICU 72's
// BreakIterator (Unicode 15.0 rules) reading the same UTF-8 bytes through a UText. Bytes per
// second for both.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/common/icu_utf8_breaks.h"
#include "bench/common/ours_beside_reference.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/line_break.h"

namespace {

// Sentences of Latin, Chinese, Thai and emoji (with modifiers, ZWJ sequences and flags), repeated
// to 1 MB and cut at a character boundary.
const std::string& mixed_text() {
  static const std::string text = [] {
    const std::string pieces[] = {
        "The quick brown fox jumps over the lazy dog, twice (or 3.5 times). ",
        "\u4ECA\u5929\u5929\u6C14\u5F88\u597D\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\u3002",
        "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A \u0E22\u0E34\u0E19\u0E14\u0E35\u0E17\u0E35\u0E48"
        "\u0E44\u0E14\u0E49\u0E23\u0E39\u0E49\u0E08\u0E31\u0E01 ",
        "Caf\u00E9 na\u00EFve r\u00E9sum\u00E9 \U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469\u200D\U0001F467 "
        "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 \u2614\uFE0E done.\n",
    };
    std::string out;
    while (out.size() < (1u << 20)) {
      for (const auto& p : pieces) out += p;
    }
    std::size_t end = 1u << 20;
    while ((static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
    out.resize(end);
    return out;
  }();
  return text;
}

void Vesk_LineBreakOpportunities(benchmark::State& state) {
  const auto& text = mixed_text();
  for (auto _ : state) {
    auto found = vesk_text::line_break_opportunities(text);
    benchmark::DoNotOptimize(found.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Vesk_LineBreakOpportunities)->Unit(benchmark::kMillisecond);

void Vesk_GraphemeClusters(benchmark::State& state) {
  const auto& text = mixed_text();
  for (auto _ : state) {
    std::size_t clusters = 0;
    vesk_text::for_each_grapheme(text, [&](std::size_t, std::size_t) { ++clusters; });
    benchmark::DoNotOptimize(clusters);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Vesk_GraphemeClusters)->Unit(benchmark::kMillisecond);

// Every boundary of an ICU iterator over the text, the way a caller collects them.
void icu_boundaries(benchmark::State& state, bench_common::IcuBreaks kind) {
  const auto& text = mixed_text();
  auto icu = bench_common::IcuUtf8Breaks::open(text, kind);
  if (!icu) {
    state.SkipWithError(icu.error());
    return;
  }
  for (auto _ : state) {
    auto found = icu->boundaries();
    benchmark::DoNotOptimize(found.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void Icu_LineBreakIterator(benchmark::State& state) { icu_boundaries(state, bench_common::IcuBreaks::Line); }
BENCHMARK(Icu_LineBreakIterator)->Unit(benchmark::kMillisecond);

void Icu_CharacterBreakIterator(benchmark::State& state) { icu_boundaries(state, bench_common::IcuBreaks::Character); }
BENCHMARK(Icu_CharacterBreakIterator)->Unit(benchmark::kMillisecond);

// Ours and ICU's line iterator in turn on the same text each iteration, so a loaded machine slows
// both alike; the counters are the medians and their ratio.
void LineBreak_OursBesideIcu(benchmark::State& state) {
  const auto& text = mixed_text();
  auto icu = bench_common::IcuUtf8Breaks::open(text, bench_common::IcuBreaks::Line);
  if (!icu) {
    state.SkipWithError(icu.error());
    return;
  }
  bench_common::time_ours_beside_reference(
      state, [&] { benchmark::DoNotOptimize(vesk_text::line_break_opportunities(text).size()); },
      [&] {
        auto found = icu->boundaries();
        benchmark::DoNotOptimize(found.data());
      },
      bench_common::kMilliseconds);
}
BENCHMARK(LineBreak_OursBesideIcu)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
