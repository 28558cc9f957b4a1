#include "framework/text/fonts/shaped_paragraph.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/utf8.h"
#include "framework/testing/real_components.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/tests/font_fixtures.h"
#include "framework/text/fonts/tests/installed_face_list.h"
#include "framework/text/fonts/text_width.h"

namespace vesk_text {
namespace shaped_paragraph_test {

// The installed faces these tests shape with, or why one of them is missing.
struct InstalledFaces {
  FaceList noto, dejavu, cjk, hebrew, inter;
};

std::expected<InstalledFaces, std::string> installed_faces() {
  InstalledFaces faces;
  const std::pair<FaceList*, const std::filesystem::path*> wanted[] = {
      {&faces.noto, &vesk_text_test::kNotoSans},     {&faces.dejavu, &vesk_text_test::kDejaVuSans},
      {&faces.cjk, &vesk_text_test::kNotoSansCjk},   {&faces.hebrew, &vesk_text_test::kNotoSansHebrew},
      {&faces.inter, &vesk_text_test::kInterVariable}};
  for (const auto& [list, path] : wanted) {
    auto found = vesk_text_test::installed_first_face_list(*path);
    if (!found) return std::unexpected(found.error());
    *list = std::move(*found);
  }
  return faces;
}

FontStack stack_of(const FaceList& primary, std::vector<FallbackEntry> fallbacks = {}) {
  FontStack stack = FontStack::make_default();
  stack.primary_faces = primary;
  stack.fallbacks = std::move(fallbacks);
  return stack;
}

std::vector<std::size_t> char_boundaries(std::string_view text) {
  std::vector<std::size_t> at{0};
  for (std::size_t pos = 0; pos < text.size();) {
    vesk::next_char(text, pos);
    at.push_back(pos);
  }
  return at;
}

// Every piece between two character boundaries: where the paragraph's shaping gives a width, it
// is bit for bit the width of the piece measured alone. Returns how many pieces it gave.
std::size_t expect_given_widths_are_the_pieces_own(const FontStack& stack, std::string_view text,
                                                   const FontRequest& request) {
  const auto shaped = ShapedParagraph::shape(stack, text, request, request.size);
  EXPECT_TRUE(shaped) << text;
  if (!shaped) return 0;
  std::size_t given = 0;
  const std::vector<std::size_t> at = char_boundaries(text);
  for (std::size_t i = 0; i < at.size(); ++i) {
    for (std::size_t j = i + 1; j < at.size(); ++j) {
      const auto width = shaped->width(at[i], at[j]);
      if (!width) continue;
      ++given;
      const std::string_view piece = text.substr(at[i], at[j] - at[i]);
      EXPECT_EQ(*width, measure_text_width(stack, piece, request, request.size).value_or(-1)) << "\"" << piece << "\"";
    }
  }
  return given;
}

TEST(ShapedParagraph, EveryWidthItGivesIsThePiecesOwn) {
  const auto faces = installed_faces();
  VESK_END_TEST_WITHOUT(faces);
  FontRequest body;
  body.size = 16;
  FontRequest tabular = body;
  tabular.tabular = 1;
  FontRequest odd_size = body;
  odd_size.size = 13.7f;
  struct Case {
    FontStack stack;
    std::string text;
    FontRequest request;
    double least_given;  // the share of pieces it must give a width for
  };
  // Ligatures, kerning pairs, marks, contextual alternates and tabs fall across the cuts.
  const Case cases[] = {
      {stack_of(faces->noto), "Office affinity: AVAV To Ty Wa, fjord e\u0301e\u0300 A\u030A.", body, 0.4},
      {stack_of(faces->dejavu), "ffi fl AV To \"quoted\" Yo. LT P.\tTab\tAV", odd_size, 0.4},
      {stack_of(faces->dejavu), "Price 1,011.11 and 7/8 of 1999", tabular, 0.4},
      {stack_of(faces->inter), "a-->b <-- x ==> 1x2 <=> :: --- |> 12:30 (A) [B] -> =>", body, 0.05},
      {stack_of(faces->noto, {{faces->cjk, kCjkNone}}),
       "\u4ECA\u5929\u7684\u5929\u6C14\u5F88\u597D\uFF0C\u300C\u6211\u4EEC\u300D\u3002",
       body, 0.9},
  };
  for (const Case& c : cases) {
    const std::size_t pieces = char_boundaries(c.text).size() * (char_boundaries(c.text).size() - 1) / 2;
    const std::size_t given = expect_given_widths_are_the_pieces_own(c.stack, c.text, c.request);
    // The shaping is read, not passed over: most cuts are safe (between words at least), but
    // Inter's contextual alternates look across most of them.
    EXPECT_GE(static_cast<double>(given), c.least_given * static_cast<double>(pieces)) << c.text;
  }
}

TEST(ShapedParagraph, NothingWhereAPieceCouldShapeOtherwise) {
  const auto faces = installed_faces();
  VESK_END_TEST_WITHOUT(faces);
  FontRequest body;
  body.size = 16;
  const FontStack latin = stack_of(faces->noto, {{faces->cjk, kCjkNone}, {faces->hebrew, kCjkNone}});
  // Whole paragraphs: right to left, two faces, two scripts, an explicit override.
  for (const std::string text : {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", "abc \u4ECA\u5929",
                                 "abc \u0434\u043E\u043C", "abc \u202D\u05E9\u05DC\u202C", ""}) {
    EXPECT_FALSE(ShapedParagraph::shape(latin, text, body, 16)) << text;
  }

  const std::string text = "efficient 1234 words";
  const auto shaped = ShapedParagraph::shape(stack_of(faces->dejavu), text, body, 16);
  ASSERT_TRUE(shaped);
  EXPECT_TRUE(shaped->width(0, 10));
  // Inside the "ffi" ligature, and a piece of digits alone, which would be shaped without the
  // paragraph's script.
  EXPECT_FALSE(shaped->width(0, 2));
  EXPECT_FALSE(shaped->width(2, 10));
  EXPECT_FALSE(shaped->width(10, 15));
  EXPECT_TRUE(shaped->width(10, 20));
  EXPECT_EQ(shaped->width(4, 4), 0.0f);
  EXPECT_FALSE(shaped->width(0, text.size() + 1));
}

// A line grown cut by cut, its width carried on from the width before: bit for bit the width
// summed whole from the line's start, at every start and every end, across ligatures, kerning
// pairs, marks and pieces of common characters alone; and where the carried width's end is no
// cut that has one, the whole sum again.
TEST(ShapedParagraph, ExtendedWidthsAreTheWholeSumsBitForBit) {
  const auto faces = installed_faces();
  VESK_END_TEST_WITHOUT(faces);
  FontRequest body;
  body.size = 16;
  FontRequest odd_size = body;
  odd_size.size = 13.7f;
  struct Case {
    FontStack stack;
    std::string text;
    FontRequest request;
  };
  const Case cases[] = {
      {stack_of(faces->noto), "Office affinity: AVAV To Ty Wa, fjord e\u0301e\u0300 A\u030A. 1,234 -- (x)", body},
      {stack_of(faces->dejavu), "efficient 1234 words ffl  \"AV\"  12:30 LT P.\tTab\tAV", odd_size},
      {stack_of(faces->noto, {{faces->cjk, kCjkNone}}),
       "\u4ECA\u5929\u7684\u5929\u6C14\u5F88\u597D\uFF0C\u300C\u6211\u4EEC\u300D\u3002\u3000\uFF11\uFF12\u516C\u56ED\u3002", body},
      {stack_of(faces->noto), "12:30 / 24:00 #42 @7 (100%) + 7,890.12", body},
  };
  std::size_t continued = 0;
  for (const Case& c : cases) {
    const auto shaped = ShapedParagraph::shape(c.stack, c.text, c.request, c.request.size);
    ASSERT_TRUE(shaped) << c.text;
    const std::vector<std::size_t> at = char_boundaries(c.text);
    for (std::size_t i = 0; i < at.size(); ++i) {
      std::optional<std::pair<std::size_t, float>> known;
      for (std::size_t j = i; j < at.size(); ++j) {
        const auto whole = shaped->width(at[i], at[j]);
        const auto carried =
            known ? shaped->width_extended(at[i], known->first, known->second, at[j]) : shaped->width(at[i], at[j]);
        ASSERT_EQ(whole.has_value(), carried.has_value()) << c.text << " [" << at[i] << ", " << at[j] << ")";
        if (!whole) continue;
        if (known) ++continued;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*whole), std::bit_cast<std::uint32_t>(*carried))
            << c.text << " [" << at[i] << ", " << at[j] << ")";
        known = {at[j], *carried};
      }
      // From an end with no width of its own (inside a ligature or a mark, or past the end), with
      // a width that is not its: the whole sum, not the width given.
      for (std::size_t j = i; j + 1 < at.size(); ++j) {
        if (shaped->width(at[i], at[j])) continue;
        for (const std::size_t k : {j + 1, at.size() - 1}) {
          EXPECT_EQ(shaped->width_extended(at[i], at[j], 1e6f, at[k]), shaped->width(at[i], at[k])) << c.text;
        }
      }
      EXPECT_EQ(shaped->width_extended(at[i], c.text.size() + 1, 1e6f, c.text.size()),
                shaped->width(at[i], c.text.size()));
    }
  }
  EXPECT_GT(continued, 1000u);
}

}  // namespace shaped_paragraph_test
}  // namespace vesk_text
