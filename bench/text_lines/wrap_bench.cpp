// Display lines of 10 KB of mixed prose at 300 points: the greedy wrap, the same with `Balance`
// (up to twelve more wraps of each paragraph of two or more lines), and beside them a plain greedy
// wrap whose pieces come from ICU 72's line BreakIterator over the same UTF-8 bytes, measured with
// the same `measure_text_run`. No font stack is installed, so every measure is the font-less
// estimate, for all three alike. Bytes per second for each. `Balance_BesideGreedy` times the
// balanced and the greedy wrap of each paragraph in turn every iteration and prints their ratio,
// with the font-less estimate (0) and with Noto Sans and Noto Sans CJK in the measuring slot (1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/common/icu_utf8_breaks.h"
#include "bench/common/ours_beside_reference.h"
#include "framework/base/utf8.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/ui/layout/text/text_lines.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/measure/text_measure.h"

namespace {

constexpr float kWidth = 300;
constexpr std::size_t kTextBytes = 10 * 1024;

vesk_text::FontRequest body_font() {
  vesk_text::FontRequest font;
  font.size = 14;
  return font;
}

// Paragraphs of English, German, French, Greek and Chinese prose with punctuation and brackets,
// repeated to 10 KB and cut at a character boundary.
const std::string& mixed_prose() {
  static const std::string text = [] {
    const std::string paragraphs[] = {
        "The quick brown fox jumps over the lazy dog, twice (or 3.5 times, if you count the stumble). "
        "Nobody saw it happen; the dog, for its part, did not care!\n",
        "Der Stra\u00DFenbahnfahrer gr\u00FC\u00DFte freundlich \u2013 \u00FCberraschend f\u00FCr "
        "einen Montagmorgen \u2013 und fuhr weiter.\n",
        "Caf\u00E9 cr\u00E8me, na\u00EFvet\u00E9 et r\u00E9sum\u00E9 : \u00AB voil\u00E0 \u00BB, dit-elle.\n",
        "\u0397 \u03B3\u03C1\u03AE\u03B3\u03BF\u03C1\u03B7 \u03BA\u03B1\u03C6\u03AD "
        "\u03B1\u03BB\u03B5\u03C0\u03BF\u03CD "
        "\u03C0\u03B7\u03B4\u03AC\u03B5\u03B9 \u03C0\u03AC\u03BD\u03C9 \u03B1\u03C0\u03CC \u03C4\u03BF "
        "\u03C3\u03BA\u03C5\u03BB\u03AF.\n",
        "\u4ECA\u5929\u5929\u6C14\u5F88\u597D\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\uFF0C"
        "\u7136\u540E\u5403\u5348\u996D\u3002\n",
    };
    std::string out;
    while (out.size() < kTextBytes) {
      for (const auto& p : paragraphs) out += p;
    }
    return vesk::truncate_utf8_bytes(out, kTextBytes);
  }();
  return text;
}

void Vesk_WrapGreedy(benchmark::State& state) {
  const auto& text = mixed_prose();
  const vesk_text::FontRequest font = body_font();
  std::size_t lines = 0;
  for (auto _ : state) {
    const vesk_ui::TextLines wrapped = vesk_ui::wrap_text_lines(text, kWidth, font, UINT32_MAX);
    lines = wrapped.size();
    benchmark::DoNotOptimize(wrapped.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Vesk_WrapGreedy)->Unit(benchmark::kMillisecond);

std::vector<std::string_view> prose_paragraphs() {
  const auto& text = mixed_prose();
  std::vector<std::string_view> paragraphs;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = std::min(text.find('\n', start), text.size());
    paragraphs.push_back(std::string_view(text).substr(start, feed - start));
    start = feed + 1;
  }
  return paragraphs;
}

// Balance refines a text of two or more lines as a whole, so each paragraph goes on its own, as
// the text nodes of a page of prose would.
void Vesk_WrapBalance(benchmark::State& state) {
  const auto& text = mixed_prose();
  const vesk_text::FontRequest font = body_font();
  const std::vector<std::string_view> paragraphs = prose_paragraphs();
  vesk_ui::TextProperties balance;
  balance.wrap = vesk_ui::TextWrap::Balance;
  std::size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    for (std::string_view paragraph : paragraphs) {
      const vesk_ui::TextLines wrapped = vesk_ui::text_lines(paragraph, font, UINT32_MAX, balance, kWidth);
      lines += wrapped.size();
      benchmark::DoNotOptimize(wrapped.data());
    }
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Vesk_WrapBalance)->Unit(benchmark::kMillisecond);

std::optional<vesk_text::FaceList> first_face(const std::filesystem::path& path) {
  const auto faces = vesk_text::font_file_faces(path);
  if (!faces || faces->faces->empty()) return std::nullopt;
  return vesk_text::FaceList{faces->faces->front()};
}

std::optional<vesk_text::FontStack> noto_stack() {
  const auto primary = first_face("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
  const auto cjk = first_face("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  if (!primary || !cjk) return std::nullopt;
  vesk_text::FontStack stack = vesk_text::FontStack::make_default();
  stack.primary_faces = *primary;
  stack.fallbacks = {{*cjk, vesk_text::kCjkNone}};
  return stack;
}

// The balanced wrap of each paragraph against its greedy wrap, alternating every iteration.
void Balance_BesideGreedy(benchmark::State& state) {
  std::optional<vesk_ui::ScopedMeasureFontStack> installed;
  if (state.range(0) == 1) {
    auto stack = noto_stack();
    if (!stack) {
      state.SkipWithError("the Noto faces are missing");
      return;
    }
    installed.emplace(std::move(*stack));
  }
  state.SetLabel(state.range(0) == 1 ? "noto" : "estimate");
  const vesk_text::FontRequest font = body_font();
  const std::vector<std::string_view> paragraphs = prose_paragraphs();
  vesk_ui::TextProperties balance;
  balance.wrap = vesk_ui::TextWrap::Balance;
  std::size_t lines = 0;
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        for (std::string_view paragraph : paragraphs) {
          const vesk_ui::TextLines wrapped = vesk_ui::text_lines(paragraph, font, UINT32_MAX, balance, kWidth);
          lines += wrapped.size();
          benchmark::DoNotOptimize(wrapped.data());
        }
      },
      [&] {
        for (std::string_view paragraph : paragraphs) {
          const vesk_ui::TextLines wrapped = vesk_ui::wrap_text_lines(paragraph, kWidth, font, UINT32_MAX);
          benchmark::DoNotOptimize(wrapped.data());
        }
      },
      bench_common::kMilliseconds);
  benchmark::DoNotOptimize(lines);
}
BENCHMARK(Balance_BesideGreedy)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference: ICU's line breaks as the pieces, a piece appended while the line with it measures
// at most the width, a hard break at every line feed; no cluster fallback, punctuation moves or
// ellipsis, which this prose never needs at this width.
void Icu_WrapGreedy(benchmark::State& state) {
  const auto& text = mixed_prose();
  const vesk_text::FontRequest font = body_font();
  auto icu = bench_common::IcuUtf8Breaks::open(text, bench_common::IcuBreaks::Line);
  if (!icu) {
    state.SkipWithError(icu.error());
    return;
  }
  std::size_t line_count = 0;
  for (auto _ : state) {
    icu::BreakIterator& it = icu->restart();
    std::vector<std::string> lines;
    std::string current;
    std::string joined;
    std::int32_t start = it.first();
    for (std::int32_t end = it.next(); end != icu::BreakIterator::DONE; start = end, end = it.next()) {
      std::string_view piece = std::string_view(text).substr(static_cast<std::size_t>(start),
                                                             static_cast<std::size_t>(end - start));
      const bool hard = piece.ends_with('\n');
      if (hard) piece.remove_suffix(1);
      joined.assign(current);
      joined.append(piece);
      if (current.empty() || vesk_ui::measure_text_run(joined, font).width <= kWidth) {
        current.swap(joined);
      } else {
        lines.push_back(std::move(current));
        current.assign(piece);
      }
      if (hard) {
        lines.push_back(std::move(current));
        current.clear();
      }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    line_count = lines.size();
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["lines"] = static_cast<double>(line_count);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Icu_WrapGreedy)->Unit(benchmark::kMillisecond);

}  // namespace
