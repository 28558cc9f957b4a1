// Text nodes and the pass's two text caches: sizes from the lines, the line height rules, the
// tracking allowance in the wrap width, and what the caches key on.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "framework/ui/layout/item_queries.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/element_list.h"
#include "framework/ui/layout/tests/flow_fixtures.h"
#include "framework/ui/layout/text/text_lines.h"
#include "framework/ui/layout/text_caches.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

using testing::kUnbounded;
using testing::lay_out;
using testing::named;
using testing::with_style;

Element text_leaf(std::string value, std::uint32_t max_lines = 32, std::string name = "t") {
  return named(ElementKind{ElementKind::Text{std::move(value), max_lines}}, std::move(name));
}

TEST(TextNode, EmptyTextWithoutLinesIsOneLineHighWithItsPadding) {
  // A limit of zero lines still yields one line, and the padding adds its top 3 and bottom 5 to
  // the height.
  const Element e = with_style(text_leaf("", 0), [](Style& s) { s.set_padding({2, 3, 4, 5}); });
  const LayoutNode node = lay_out(e, {0, 300, 0, kUnbounded});
  ASSERT_EQ(node.lines.size(), 1u);
  EXPECT_FLOAT_EQ(node.height(), 3 + 5 + measure_text_layout("Hg", 16).height);
}

TEST(TextNode, LeadingSetsTheLineHeightInThousandthsOfTheSize) {
  const Element e = with_style(text_leaf("a\nb"), [](Style& s) {
    s.set_font_size(12);
    // A leading of 1500 gives 12 * 1.5 = 18 a line, so two lines make 36.
    s.put<26>(1500u);
  });
  const LayoutNode node = lay_out(e, {0, 300, 0, kUnbounded});
  ASSERT_EQ(node.lines.size(), 2u);
  EXPECT_FLOAT_EQ(node.height(), 36);
}

TEST(TextNode, OnlyTheStylesMaxHeightCapsIt) {
  const Element many = text_leaf("a\nb\nc\nd");
  // Four lines need more than 10, and the constraint's maximum height does not hold them back.
  EXPECT_GT(lay_out(many, {0, 300, 0, 10}).height(), 10);
  // Property 7 is the style's maximum height; at 5 it cuts the node below even a single line.
  const Element capped = with_style(text_leaf("a\nb\nc\nd"), [](Style& s) { s.put<7>(OptionalFloat(5.0f)); });
  EXPECT_FLOAT_EQ(lay_out(capped, {0, 300, 0, 10}).height(), 5);
}

TEST(TextNode, TrackingNarrowsTheWrapWidthButNotBelowOneFontSize) {
  const std::string words = "alpha beta gamma delta epsilon zeta eta theta";
  const vesk_text::FontRequest font = Style().font_request(16);
  struct Case {
    std::int32_t tracking;
    float expected_wrap;
  };
  // The allowance is taken over the whole text, not over one line, and is then subtracted from the
  // available 300.
  const float extent = tracking_extent(words, 40, 16);
  // With a tracking of 5000 the allowance would use up the width, so the wrap width stops at the
  // font size, 16.
  for (const Case c : {Case{40, 300 - extent}, Case{5000, 16}}) {
    const Element e = with_style(text_leaf(words), [&](Style& s) { s.put<25>(c.tracking); });
    const LayoutNode node = lay_out(e, {0, 300, 0, kUnbounded});
    // The expected lines come from wrapping directly at the narrowed width, which checks the width
    // the node used without spelling out the breaks.
    EXPECT_EQ(node.lines, text_lines(words, font, 32, {}, c.expected_wrap)) << c.tracking;
  }
}

TEST(TextNode, BaselineAlignedTextsOfTwoSizesShareTheirBaseline) {
  const Element row =
      named(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::Start, AlignItems::Baseline}}, "row",
            testing::elements(with_style(text_leaf("small", 1, "small"), [](Style& s) { s.set_font_size(12); }),
                              with_style(text_leaf("large", 1, "large"), [](Style& s) { s.set_font_size(24); })));
  const LayoutNode node = lay_out(row, {0, 500, 0, 500});
  ASSERT_EQ(node.children.size(), 2u);
  // The smaller text starts lower by the difference of the sizes, 24 - 12 = 12.
  EXPECT_FLOAT_EQ(node.children[0].y0 - node.children[1].y0, 12);
  // Each baseline is relative to its own node, so the node's offset within the row is added before
  // the two are compared.
  EXPECT_FLOAT_EQ(item_baseline(node.children[0]) + node.children[0].y0 - node.y0,
                  item_baseline(node.children[1]) + node.children[1].y0 - node.y0);
}

TEST(TextCaches, LinesAreKeptByTextIdentity) {
  LayoutCache cache;
  const vesk_text::FontRequest font = Style().font_request(16);
  const std::string first = "one two three four five six";
  // The first call fills the cache and the identical second call is answered from it: two lookups,
  // one miss.
  const TextLines lines = layout_text_lines(cache, first, font, 60, 0, {});
  EXPECT_EQ(layout_text_lines(cache, first, font, 60, 0, {}), lines);
  EXPECT_EQ(cache.text_lines.counts.lookups, 2u);
  EXPECT_EQ(cache.text_lines.counts.misses, 1u);

  // Both strings are alive at once, so their addresses must differ.
  const std::string equal = first;  // the same contents at another address
  EXPECT_EQ(layout_text_lines(cache, equal, font, 60, 0, {}), lines);
  // The lines come out equal, but they were wrapped again and stored as a second entry: equal
  // contents alone do not make a hit.
  EXPECT_EQ(cache.text_lines.counts.misses, 2u);
  EXPECT_EQ(cache.text_lines.size(), 2u);
}

TEST(TextCaches, EqualWordsAreMeasuredOncePerFontRequest) {
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  const auto measured = [&](std::vector<Element> children) {
    const Element row = testing::flex_line(Axis::Horizontal, std::move(children));
    // A new cache for each row keeps the counts of the two runs comparable.
    LayoutCache cache;
    layout_dispatch(row, row.style, theme, cache, {0, 500, 0, 500}, 0, 0);
    // The rows use sizes 16 and 20, and the width cache keeps one group for each font request.
    EXPECT_EQ(cache.text_widths.font_count(), 2u);
    return cache.text_widths.counts;
  };
  const auto large = [] { return with_style(text_leaf("word", 1, "c"), [](Style& s) { s.set_font_size(20); }); };
  const TextCacheCounts once = measured(testing::elements(text_leaf("word", 1, "a"), large()));
  const TextCacheCounts twice = measured(testing::elements(text_leaf("word", 1, "a"), text_leaf("word", 1, "b"), large()));
  // The second "word" in the same font is looked up (its wrap, its widest line) but never measured.
  EXPECT_GT(twice.lookups, once.lookups);
  EXPECT_EQ(twice.misses, once.misses);

  // Alternating fonts, each text keeps its own font's measure.
  LayoutCache cache;
  // Six lookups go back and forth between two sizes. Only the first use of each may miss, and a
  // width kept under the wrong font would differ from the direct measure.
  for (int round = 0; round < 2; ++round) {
    for (const float size : {16.0f, 20.0f, 16.0f}) {
      const vesk_text::FontRequest font = Style().font_request(size);
      EXPECT_EQ(cached_text_width(cache, "word", font), measure_text_run("word", font)) << size;
    }
  }
  EXPECT_EQ(cache.text_widths.counts.misses, 2u);
}

TEST(TextCaches, AWrapMeasuresThroughTheWidthCache) {
  LayoutCache cache;
  const vesk_text::FontRequest font = Style().font_request(16);
  const std::string first = "one two three four five six";
  const TextLines lines = layout_text_lines(cache, first, font, 60, 32, {});
  // The text has to break for this test to mean anything; a single line would not exercise the
  // measuring of pieces.
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines, text_lines(first, font, 32, {}, 60));
  // Counts taken after the first wrap are the baseline for the second one below.
  const std::uint64_t misses = cache.text_widths.counts.misses;
  const std::uint64_t lookups = cache.text_widths.counts.lookups;
  EXPECT_GT(misses, 0u);

  // Another string with the same words misses the lines cache and wraps again, every piece it
  // measures already measured.
  const std::string equal = first;
  EXPECT_EQ(layout_text_lines(cache, equal, font, 60, 32, {}), lines);
  EXPECT_EQ(cache.text_lines.counts.misses, 2u);
  // More lookups show that the second wrap really ran, and unchanged misses show that it found
  // every width in the cache.
  EXPECT_GT(cache.text_widths.counts.lookups, lookups);
  EXPECT_EQ(cache.text_widths.counts.misses, misses);
}

TEST(TextCaches, KeysHashByEveryFieldAndTheSevenPropertyBytes) {
  EXPECT_EQ(text_properties_bytes({}), (std::array<std::uint8_t, 7>{0xFF, 0, 2, 0xFF, 2, 0xFF, 0xFF}));
  // Each field gets a value whose byte differs from the one in the default set, so a field left
  // out of the bytes would show up in the comparison.
  TextProperties props;
  props.text_case = TextCase::Capitalize;
  props.tabular_figures = true;
  props.wrap = TextWrap::Pretty;
  props.white_space = WhiteSpace::PreWrap;
  props.overflow_wrap = OverflowWrap::Anywhere;
  props.select = TextSelect::All;
  props.align = TextAlign::End;
  EXPECT_EQ(text_properties_bytes(props), (std::array<std::uint8_t, 7>{2, 1, 1, 2, 1, 2, 2}));

  const vesk_text::FontRequest font = Style().font_request(16);
  const std::string_view abc = "abc";
  const TextLinesKey key = text_lines_key(abc, font, 0.0f, 3, {});
  TextLinesKey negative_zero = key;
  // Zero and negative zero compare equal as floats, but the key holds the width's bits, so they
  // are different keys.
  negative_zero.width_bits = std::bit_cast<std::uint32_t>(-0.0f);
  // A key built again from the same text, font, width and limit must hash the same, or the cache
  // could never hit.
  EXPECT_EQ(measure_cache_key_hash(1, 2, key), measure_cache_key_hash(1, 2, text_lines_key(abc, font, 0.0f, 3, {})));
  EXPECT_NE(measure_cache_key_hash(1, 2, key), measure_cache_key_hash(1, 2, negative_zero));
  vesk_text::FontRequest bold = font;
  // Weight alone separates two font requests, so bold and regular widths are not mixed up.
  bold.weight = 700;
  EXPECT_NE(intrinsic_cache_key_hash(1, 2, font), intrinsic_cache_key_hash(1, 2, bold));
  EXPECT_EQ(intrinsic_cache_key_hash(1, 2, font), intrinsic_cache_key_hash(1, 2, Style().font_request(16)));
}

}  // namespace
}  // namespace vesk_ui
