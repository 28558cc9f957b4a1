/*
 * Checks how a text is split into font runs and which face draws each part, then how those runs
 * are ordered, shaped and measured. Most tests build a FontStack by hand from declared families,
 * primary faces and fallbacks, pass it with a FontRequest to the itemiser, and identify the chosen
 * face by the address of its font data buffer. The later tests call bidi_level_runs, shape_runs,
 * measure_text_width and face_vertical_metrics directly and compare exact numbers. Small fixture
 * fonts give known coverage and advances, while the tests that need installed fonts end early when
 * one is absent.
 */
#include "framework/text/fonts/itemize.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/real_components.h"
#include "framework/text/fonts/bidi_runs.h"
#include "framework/text/fonts/face_metrics.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/shaping.h"
#include "framework/text/fonts/tests/font_fixtures.h"
#include "framework/text/fonts/text_width.h"

namespace vesk_text {
namespace {

using vesk_text_test::fixture;
using vesk_text_test::system_font;

// Keeps the first face only, even for a collection. A file without faces marks the test as failed
// but does not stop it: ADD_FAILURE is not fatal, so the caller goes on with an empty list.
FaceList faces_of(const std::filesystem::path& path) {
  const auto faces = font_file_faces(path);
  if (!faces || faces->faces->empty()) ADD_FAILURE() << "no face in " << path;
  return faces && !faces->faces->empty() ? FaceList{faces->faces->front()} : FaceList{};
}

// Tests add kDeclared to stack.families. kUndeclared is never added to a stack, so a request for
// it stands for a family the stack does not know.
constexpr std::uint64_t kDeclared = 501;
constexpr std::uint64_t kUndeclared = 502;

// Everything but the family key keeps its default. Tests that need a weight, or figures of equal
// width, set that field on the result.
FontRequest request_for(std::uint64_t family) {
  FontRequest request;
  request.family_key = family;
  return request;
}

// The file of the face that draws each glyph, in itemisation order, as the data buffer.
std::vector<const void*> glyph_files(const std::vector<FontRun>& runs) {
  std::vector<const void*> files;
  // One entry per run. The raw pointers serve as identities to compare and are not read through.
  for (const FontRun& run : runs) files.push_back(run.face.data.get());
  return files;
}

// The first face of an installed font, or why there is none.
std::expected<FaceList, std::string> installed(const std::filesystem::path& path) {
  const auto found = system_font(path);
  if (!found) return std::unexpected(found.error());
  // The two failures stay apart: a font that is not installed comes back as an error, while one
  // that is installed but yields no face fails the test inside faces_of.
  return faces_of(*found);
}

// The buffer address stands for the font file, because copies of a LoadedFace share one buffer. An
// empty list, or a null entry in the overload below, gives null.
const void* file_of(const FaceList& faces) { return faces.empty() ? nullptr : faces.front().data.get(); }
const void* file_of(const FallbackEntry* entry) { return entry == nullptr ? nullptr : file_of(entry->faces); }

TEST(Itemize, ClustersTakeTheFacesThatCoverThem) {
  const auto noto = installed(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const auto emoji = installed(vesk_text_test::kNotoColorEmoji);
  VESK_END_TEST_WITHOUT(emoji);
  const FaceList& noto_faces = *noto;
  const FaceList& emoji_faces = *emoji;
  const FaceList letter_a = faces_of(fixture("mac_roman.ttf"));  // covers "a" only
  const FaceList private_use = faces_of(fixture("private_use.ttf"));

  FontStack stack = FontStack::make(noto_faces);
  stack.families.push_back({kDeclared, {letter_a}});
  // Order matters here. The private use face stands first, so a plain search of the fallbacks for
  // U+E000 would try it before the others, and Noto Sans stands last, so "b" has to pass over the
  // faces that lack it.
  stack.fallbacks = {{private_use, kCjkNone}, {emoji_faces, kCjkNone}, {noto_faces, kCjkNone}};

  struct Case {
    const char* what;
    std::uint64_t family;
    std::string text;
    const void* file;
  };
  const Case cases[] = {
      {"an unknown family's emoji with U+FE0F takes the colour face", kUndeclared, "\u263A\uFE0F", file_of(emoji_faces)},
      {"an unknown family's Latin takes the primary faces", kUndeclared, "abc", file_of(noto_faces)},
      {"a declared family's missing emoji takes the colour face", kDeclared, "\U0001F600", file_of(emoji_faces)},
      {"a declared family's missing letter takes the first covering fallback", kDeclared, "b", file_of(noto_faces)},
      {"a declared family's own letter", kDeclared, "a", file_of(letter_a)},
      {"a private use character the family lacks stays with the family", kDeclared, "\uE000", file_of(letter_a)},
      {"and with the primary faces for an unknown family", kUndeclared, "\uE000", file_of(noto_faces)},
  };
  for (const Case& c : cases) {
    const auto runs = itemize_font_runs(stack, c.text, request_for(c.family));
    ASSERT_TRUE(runs) << c.what;
    // Without this check an empty result would pass, since the loop below would compare nothing.
    ASSERT_FALSE(runs->empty()) << c.what;
    // Every run must use the expected file, so "abc" may not be split between faces and U+FE0F may
    // not leave the emoji it follows.
    for (const void* file : glyph_files(*runs)) EXPECT_EQ(file, c.file) << c.what;
  }
}

// The same character is asked for twice against one stack. For the unknown family the colour
// fallback beats a primary face that covers it, and once a declared family covers it, that family
// wins.
TEST(Itemize, AnUnknownFamilysEmojiPrefersColourToACoveringPrimaryFace) {
  const auto dejavu = installed(vesk_text_test::kDejaVuSans);
  VESK_END_TEST_WITHOUT(dejavu);
  const auto emoji = installed(vesk_text_test::kNotoColorEmoji);
  VESK_END_TEST_WITHOUT(emoji);
  // DejaVu Sans draws U+1F600 in black and white.
  FontStack stack = FontStack::make(*dejavu);
  const FaceList& emoji_faces = *emoji;
  stack.fallbacks = {{emoji_faces, kCjkNone}};
  const auto runs = itemize_font_runs(stack, "\U0001F600", request_for(kUndeclared));
  ASSERT_TRUE(runs && !runs->empty());
  EXPECT_EQ(runs->front().face.data, emoji_faces.front().data);
  // A declared family that covers it keeps it.
  stack.families.push_back({kDeclared, {*dejavu}});
  const auto declared = itemize_font_runs(stack, "\U0001F600", request_for(kDeclared));
  ASSERT_TRUE(declared && !declared->empty());
  EXPECT_NE(declared->front().face.data, emoji_faces.front().data);
  EXPECT_EQ(file_of(colour_fallback_entry_for_char(stack, U'\U0001F600')), file_of(emoji_faces));
  // The colour lookup gives null when no colour fallback covers the character, rather than some
  // entry that does not draw it.
  EXPECT_EQ(colour_fallback_entry_for_char(stack, U'b'), nullptr);
}

// Four threads itemise through one stack at once, without a lock here. All must arrive at the same
// face key, and the stack must still find that face by its key afterwards.
TEST(Itemize, ConcurrentItemisationSharesOneMatch) {
  FontStack stack = FontStack::make_default();
  stack.families.push_back({kDeclared, {faces_of(fixture("weight_400.ttf"))}});
  stack.fallbacks = {{faces_of(fixture("digits.ttf")), kCjkNone}};
  FontRequest bold = request_for(kDeclared);
  bold.weight = 700;
  // Sized before the threads start and not resized later, so each thread can write its own element
  // without a race.
  std::vector<std::uint64_t> keys(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The index is captured by value because the loop changes it while earlier threads may still
    // be running.
    threads.emplace_back([&, i] {
      const auto runs = itemize_font_runs(stack, "a18a", bold);
      // "a18a" should give four runs, one per character. Zero marks a failed or oddly split
      // result, which the check after the join reports.
      keys[i] = runs && runs->size() == 4 ? face_key((*runs)[0].face) : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_NE(keys[0], 0u);
  for (const std::uint64_t key : keys) EXPECT_EQ(key, keys[0]);
  EXPECT_TRUE(stack.face_by_key(keys[0]));
}

// The expected preference is an entry of the stack's own class, then one for every locale, then
// one of another class. In the first and third cases the right entry is listed second, so list
// order alone would choose wrongly.
TEST(Itemize, TheStacksCjkClassOrdersTheFallbacks) {
  const FaceList han_one = faces_of(fixture("han_one.ttf"));
  const FaceList han_two = faces_of(fixture("han_two.ttf"));
  struct Case {
    const char* what;
    std::vector<FallbackEntry> fallbacks;
    const void* file;
  };
  const Case cases[] = {
      {"Traditional before Simplified", {{han_one, kCjkSimplified}, {han_two, kCjkTraditional}}, file_of(han_two)},
      {"Traditional first anyway", {{han_two, kCjkTraditional}, {han_one, kCjkSimplified}}, file_of(han_two)},
      {"an every-locale entry before another class", {{han_one, kCjkSimplified}, {han_two, kCjkNone}},
       file_of(han_two)},
  };
  for (const Case& c : cases) {
    FontStack stack = FontStack::make_default();
    // This family's face covers only "a", so U+4E00 has to come from the fallbacks.
    stack.families.push_back({kDeclared, {faces_of(fixture("mac_roman.ttf"))}});
    stack.fallbacks = c.fallbacks;
    stack.cjk_class = kCjkTraditional;
    const auto runs = itemize_font_runs(stack, "\u4E00", request_for(kDeclared));
    ASSERT_TRUE(runs && runs->size() == 1) << c.what;
    EXPECT_EQ(runs->front().face.data.get(), c.file) << c.what;
    // The direct lookup must agree with the face that itemisation chose.
    EXPECT_EQ(file_of(fallback_entry_for_char(stack, U'\u4E00')), c.file) << c.what;
  }
}

TEST(Itemize, ARightToLeftRunPutsItsLaterSegmentFirst) {
  const auto hebrew = installed(vesk_text_test::kNotoSansHebrew);
  VESK_END_TEST_WITHOUT(hebrew);
  const auto dejavu = installed(vesk_text_test::kDejaVuSans);
  VESK_END_TEST_WITHOUT(dejavu);
  const FaceList& hebrew_faces = *hebrew;
  const FaceList& dejavu_faces = *dejavu;
  FontStack stack = FontStack::make_default();
  stack.families.push_back({kDeclared, {hebrew_faces}});
  stack.fallbacks = {{dejavu_faces, kCjkNone}};

  const std::string text = "\u05D0\u05D1\u2605";  // alef, bet, a star the Hebrew face lacks
  // The star has no direction of its own and takes level 1 from the Hebrew paragraph, so the text
  // is one level run although two faces draw it.
  EXPECT_EQ(bidi_level_runs(text), (std::vector<LevelRun>{{0, text.size(), 1}}));
  const auto runs = itemize_font_runs(stack, text, request_for(kDeclared));
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 3u);
  EXPECT_EQ((*runs)[0].face.data, dejavu_faces[0].data);
  // Clusters are byte offsets into the UTF-8 text. Each Hebrew letter takes two bytes, so alef is
  // at 0, bet at 2 and the star at 4; drawn from left to right, the star comes first.
  EXPECT_EQ((*runs)[0].cluster, 4u);
  EXPECT_EQ((*runs)[1].face.data, hebrew_faces[0].data);
  EXPECT_EQ((*runs)[1].cluster, 2u);
  EXPECT_EQ((*runs)[2].cluster, 0u);
}

TEST(BidiLevelRuns, VisualOrderOfMixedText) {
  EXPECT_TRUE(bidi_level_runs("").empty());
  EXPECT_EQ(bidi_level_runs("abc"), (std::vector<LevelRun>{{0, 3, 0}}));
  // Left to right paragraph: "ab", the Hebrew word at level 1, " c".
  const std::string mixed = "ab \u05D0\u05D1 c";
  // Each run is a start byte, an end byte and a level. "ab " fills 0 to 3, two Hebrew letters of
  // two bytes fill 3 to 7, and " c" fills 7 to 9.
  EXPECT_EQ(bidi_level_runs(mixed), (std::vector<LevelRun>{{0, 3, 0}, {3, 7, 1}, {7, 9, 0}}));
  // A right-to-left paragraph lists its later Latin word first.
  const std::string hebrew_first = "\u05D0 ab";
  EXPECT_EQ(bidi_level_runs(hebrew_first), (std::vector<LevelRun>{{3, 5, 2}, {0, 3, 1}}));
}

// The scan that lets a text without right-to-left characters skip the algorithm passes over
// whole blocks of bytes: a right-to-left character is found at every offset, in ASCII, in CJK and
// beside characters whose lead bytes it must look into, and none is found where there is none.
TEST(BidiLevelRuns, ARightToLeftCharacterIsFoundAtEveryOffset) {
  const std::string fillers[] = {
      "The quick brown fox jumps over the lazy dog again",
      "\u4ECA\u5929\u7684\u5929\u6C14\u5F88\u597D\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\u3002",
      "a\u2014b\uFF0Cc\U0001F600d\u00D6e\u0400f\u2014g\uFF0Ch\U0001F382i\u2615j\u0500k\u20ACl",
  };
  // Some of these share leading bytes with filler characters: U+200F is E2 80 8F and the dash
  // U+2014 is E2 80 94, so only the third byte tells them apart.
  const std::string right_to_left[] = {"\u05D0", "\u0627", "\u200F", "\uFEFB", "\U00010800"};
  for (const std::string& filler : fillers) {
    EXPECT_EQ(bidi_level_runs(filler), (std::vector<LevelRun>{{0, filler.size(), 0}})) << filler;
    for (std::size_t at = 0; at <= filler.size(); ++at) {
      // Skips UTF-8 continuation bytes, so an insertion never cuts a character in half. The offset
      // equal to the size appends at the end.
      if (at < filler.size() && (static_cast<unsigned char>(filler[at]) & 0xC0) == 0x80) continue;
      for (const std::string& inserted : right_to_left) {
        const std::string text = filler.substr(0, at) + inserted + filler.substr(at);
        EXPECT_NE(bidi_level_runs(text), (std::vector<LevelRun>{{0, text.size(), 0}})) << text << " at " << at;
      }
    }
  }
}

TEST(ShapeRuns, TabularFiguresAndEmboldening) {
  const LoadedFace digits = faces_of(fixture("digits.ttf")).front();
  const auto proportional = shape_runs(digits, "18", false);
  ASSERT_EQ(proportional.size(), 2u);
  EXPECT_EQ(proportional[0].x_advance, 300);
  EXPECT_EQ(proportional[1].x_advance, 600);

  const auto tabular = shape_runs(digits, "18", true);
  ASSERT_EQ(tabular.size(), 2u);
  EXPECT_EQ(tabular[0].x_advance, 600);
  // The widest figure is 600 and "1" is 300, so "1" moves right by (600 - 300) / 2 = 150 to sit
  // centred. "8" already has the full width and stays put.
  EXPECT_EQ(tabular[0].x_offset, proportional[0].x_offset + 150);  // (D - a) / 2
  EXPECT_EQ(tabular[1].x_advance, 600);
  EXPECT_EQ(tabular[1].x_offset, proportional[1].x_offset);
  EXPECT_EQ(tabular[1].cluster, 1u);

  LoadedFace bold = digits;
  bold.embolden = 17.857144f;
  const auto emboldened = shape_runs(bold, "18", false);
  ASSERT_EQ(emboldened.size(), 2u);
  // Twice the strength of 17.857144 is 35.71, which rounds to the 36 units added to the advance.
  EXPECT_EQ(emboldened[0].x_advance, 300 + 36);
  EXPECT_TRUE(shape_runs(digits, "", true).empty());
  EXPECT_TRUE(shape_runs(LoadedFace{}, "18", false).empty());
}

TEST(MeasureTextWidth, SumsScaledAdvances) {
  // A stack without faces gives no width at all, whereas empty text with a face gives a width of
  // zero.
  EXPECT_FALSE(measure_text_width(FontStack::make_default(), "abc", request_for(0), 16));
  const FontStack stack = FontStack::make(faces_of(fixture("digits.ttf")));
  EXPECT_EQ(measure_text_width(stack, "", request_for(0), 16), 0.0f);
  // The advances 300 and 600 at size 10 with 1000 units per em give 900 * 10 / 1000 = 9. With
  // tabular figures both are 600, giving 12.
  EXPECT_EQ(measure_text_width(stack, "18", request_for(0), 10), 9.0f);
  FontRequest tabular = request_for(0);
  tabular.tabular = 1;
  EXPECT_EQ(measure_text_width(stack, "18", tabular, 10), 12.0f);
}

TEST(FaceVerticalMetrics, FromTheFontsTables) {
  const auto metrics = face_vertical_metrics(faces_of(fixture("weight_400.ttf")).front());
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->ascender, 800);
  // The descender is negative because it lies below the baseline.
  EXPECT_EQ(metrics->descender, -200);
  EXPECT_EQ(metrics->units_per_em, 1000);
  EXPECT_FALSE(face_vertical_metrics(LoadedFace{}));
}

}  // namespace
}  // namespace vesk_text
