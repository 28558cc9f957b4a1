// One paragraph wrapped into lines at 400 px in 16 px faces through the thread's measuring font
// stack (`wrap_text_lines`), against what a text stack built from the parts would do: HarfBuzz
// shapes the paragraph once, ICU 72's line BreakIterator gives the opportunities, and a greedy
// fill sums the advances between them. Each iteration runs both, ours first, and the counters are
// the medians of each and their ratio. "repeat" wraps the same paragraph every time (a frame that
// lays out again what it laid out before); "fresh" wraps one of many different paragraphs of the
// same size each time, so nothing kept from an earlier wrap of the same text can help.
#include <benchmark/benchmark.h>
#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/base/utf8.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/text/fonts/shaping_font.h"
#include "framework/ui/layout/text/text_lines.h"
#include "framework/ui/measure/measure_slot.h"

namespace {

constexpr float kWidth = 400;
constexpr float kSize = 16;
constexpr std::size_t kCharacters = 1000;
constexpr std::size_t kFreshParagraphs = 512;

const std::filesystem::path kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const std::filesystem::path kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

std::optional<vesk_text::FaceList> first_face(const std::filesystem::path& path) {
  const auto faces = vesk_text::font_file_faces(path);
  if (!faces || faces->faces->empty()) return std::nullopt;
  return vesk_text::FaceList{faces->faces->front()};
}

std::optional<vesk_text::FontStack> measuring_stack() {
  const auto primary = first_face(kNotoSans);
  const auto cjk = first_face(kCjk);
  if (!primary || !cjk) return std::nullopt;
  vesk_text::FontStack stack = vesk_text::FontStack::make_default();
  stack.primary_faces = *primary;
  stack.fallbacks = {{*cjk, vesk_text::kCjkNone}};
  return stack;
}

// Marks that make every line of paragraph `variant` its own: two Latin letters after each word,
// or one ideograph of its own among every eight CJK characters.
std::string latin_mark(std::size_t variant) {
  return {static_cast<char>('a' + variant % 26), static_cast<char>('a' + variant / 26 % 26)};
}

std::string cjk_mark(std::size_t variant) {
  std::string mark;
  vesk::append_utf8(mark, static_cast<char32_t>(0x4E00 + 0x100 + variant));
  return mark;
}

// `pieces` repeated until the text holds kCharacters code points; a variant above 0 marks its
// pieces so that no two variants share a line.
std::string paragraph_from(const std::vector<std::string>& pieces, std::size_t variant, bool latin) {
  std::vector<std::string> marked;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string piece = pieces[i];
    if (variant > 0 && latin) piece.insert(piece.find(' '), latin_mark(variant));
    if (variant > 0 && !latin && i % 8 == 0) piece += cjk_mark(variant);
    marked.push_back(std::move(piece));
  }
  std::string text;
  std::size_t characters = 0;
  for (std::size_t i = 0; characters < kCharacters; ++i) {
    std::string_view piece = marked[i % marked.size()];
    for (std::size_t pos = 0; pos < piece.size() && characters < kCharacters; ++characters) {
      const std::size_t at = pos;
      vesk::next_char(piece, pos);
      text.append(piece.substr(at, pos - at));
    }
  }
  return text;
}

const std::vector<std::string>& latin_words() {
  static const std::vector<std::string> words = {
      "The ",     "quick ",   "brown ", "fox ",      "jumps ",  "over ",    "the ",      "lazy ",   "dog, ",
      "and ",     "nobody ",  "saw ",   "it ",       "happen; ", "the ",    "office ",   "clerk ",  "waved ",
      "at ",      "fifty ",   "very ",  "affable ",  "walkers ", "who ",    "took ",     "coffee ", "(black) ",
      "without ", "sugar. ",  "Then ",  "everyone ", "went ",   "home. ",
  };
  return words;
}

const std::vector<std::string>& cjk_pieces() {
  static const std::vector<std::string> pieces = {
      "\u4ECA", "\u5929", "\u7684", "\u5929", "\u6C14", "\u5F88", "\u597D", "\uFF0C", "\u6211", "\u4EEC",
      "\u53BB", "\u516C", "\u56ED", "\u6563", "\u6B65", "\uFF0C", "\u7136", "\u540E", "\u5403", "\u5348",
      "\u996D", "\u3002", "\u5927", "\u5BB6", "\u90FD", "\u5F88", "\u9AD8", "\u5174", "\u3002",
  };
  return pieces;
}

const std::vector<std::string>& pieces_of(int script) { return script == 0 ? latin_words() : cjk_pieces(); }

// The reference: HarfBuzz, ICU and a greedy fill; white space at the end of a line hangs.
class ReferenceWrap {
 public:
  ReferenceWrap(const std::filesystem::path& face_path) {
    const auto face = first_face(face_path);
    if (face) font_ = vesk_text::shaping_font(face->front());
    buffer_ = hb_buffer_create();
    UErrorCode status = U_ZERO_ERROR;
    breaks_.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) breaks_.reset();
  }
  ~ReferenceWrap() { hb_buffer_destroy(buffer_); }
  ReferenceWrap(const ReferenceWrap&) = delete;
  ReferenceWrap& operator=(const ReferenceWrap&) = delete;

  bool usable() const { return font_ != nullptr && breaks_ != nullptr; }

  std::size_t lines(const std::string& text, float width) {
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf8(buffer_, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer_);
    hb_shape(font_->font.get(), buffer_, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
    const float scale = kSize / static_cast<float>(hb_face_get_upem(hb_font_get_face(font_->font.get())));
    // Advance sums in front of every byte, so a piece's width is one subtraction.
    advance_before_.assign(text.size() + 1, 0.0f);
    for (unsigned i = 0; i < count; ++i) advance_before_[infos[i].cluster + 1] += positions[i].x_advance * scale;
    for (std::size_t i = 1; i <= text.size(); ++i) advance_before_[i] += advance_before_[i - 1];

    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    breaks_->setText(utext, status);
    std::size_t lines = 1;
    std::size_t line_start = 0;
    std::size_t fitting = 0;
    for (int32_t at = breaks_->next(); at != icu::BreakIterator::DONE; at = breaks_->next()) {
      std::size_t end = static_cast<std::size_t>(at);
      std::size_t visible = end;
      while (visible > line_start && text[visible - 1] == ' ') --visible;
      if (advance_before_[visible] - advance_before_[line_start] <= width || fitting == line_start) {
        fitting = end;
        continue;
      }
      ++lines;
      line_start = fitting;
      fitting = end;
    }
    utext_close(utext);
    return lines;
  }

 private:
  std::shared_ptr<const vesk_text::ShapingFont> font_;
  hb_buffer_t* buffer_ = nullptr;
  std::unique_ptr<icu::BreakIterator> breaks_;
  std::vector<float> advance_before_;
};

using bench_common::median_of;
using bench_common::seconds_of;

void run_wrap(benchmark::State& state, bool fresh, float width = kWidth) {
  const int script = static_cast<int>(state.range(0));
  auto stack = measuring_stack();
  ReferenceWrap reference(script == 0 ? kNotoSans : kCjk);
  if (!stack || !reference.usable()) {
    state.SkipWithError("the Noto faces or ICU's line breaker are missing");
    return;
  }
  state.SetLabel(script == 0 ? "latin" : "cjk");
  std::vector<std::string> paragraphs;
  const std::size_t count = fresh ? kFreshParagraphs : 1;
  for (std::size_t i = 0; i < count; ++i) paragraphs.push_back(paragraph_from(pieces_of(script), i, script == 0));
  const vesk_ui::ScopedMeasureFontStack installed(*stack);
  vesk_text::FontRequest font;
  font.size = kSize;

  std::vector<double> ours;
  std::vector<double> theirs;
  std::size_t next = 0;
  std::size_t our_lines = 0;
  std::size_t their_lines = 0;
  for (auto _ : state) {
    const std::string& text = paragraphs[next++ % paragraphs.size()];
    const double our_time = seconds_of([&] { our_lines = vesk_ui::wrap_text_lines(text, width, font, UINT32_MAX).size(); });
    const double their_time = seconds_of([&] { their_lines = reference.lines(text, width); });
    benchmark::DoNotOptimize(our_lines);
    benchmark::DoNotOptimize(their_lines);
    ours.push_back(our_time);
    theirs.push_back(their_time);
    state.SetIterationTime(our_time);
  }
  const double our_median = median_of(ours);
  const double their_median = median_of(theirs);
  state.counters["ours_ms"] = our_median * 1e3;
  state.counters["reference_ms"] = their_median * 1e3;
  state.counters["ours_over_reference"] = their_median > 0 ? our_median / their_median : 0;
  state.counters["lines"] = static_cast<double>(our_lines);
  state.counters["reference_lines"] = static_cast<double>(their_lines);
}

void Paragraph_WrapRepeat(benchmark::State& state) { run_wrap(state, false); }
BENCHMARK(Paragraph_WrapRepeat)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Paragraph_WrapFresh(benchmark::State& state) { run_wrap(state, true); }
BENCHMARK(Paragraph_WrapFresh)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Lines ten times as wide: the cost of a line must grow with its length, not its square.
void Paragraph_WrapFreshWide(benchmark::State& state) { run_wrap(state, true, 10 * kWidth); }
BENCHMARK(Paragraph_WrapFreshWide)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
