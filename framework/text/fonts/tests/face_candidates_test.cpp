/*
 * Checks how font candidates are chosen and loaded: locale tags to CJK classes, face selection
 * inside a collection, the order and contents of the fallback and interface lists, and loading
 * from many threads. Cases that need installed fonts look them up first and end early without
 * them; the others use fixture files or plain tags.
 */
#include "framework/text/fonts/face_candidates.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/testing/real_components.h"
#include "framework/testing/scratch_dir.h"
#include "framework/text/fonts/family_names.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_text {
namespace {

using vesk_text_test::fixture;
using vesk_text_test::system_font;

// Region and script interact here: zh-Hant alone is Traditional, yet zh-Hant-HK and even
// zh-Hans-HK are Hong Kong. An underscore works as a separator, and a Chinese tag with an unlisted
// region such as 419 falls back to Simplified.
TEST(CjkClassOfLocale, EdgeCaseTags) {
  const struct {
    const char* tag;
    CjkClass cjk_class;
  } cases[] = {
      {"zh-Hant-HK", kCjkHongKong}, {"yue", kCjkHongKong},      {"zh-Hant", kCjkTraditional},
      {"zh_TW", kCjkTraditional},   {"zh-MO", kCjkTraditional}, {"zh", kCjkSimplified},
      {"zh-CN", kCjkSimplified},    {"zh-Hans", kCjkSimplified}, {"zh-SG", kCjkSimplified},
      {"zh-Hans-HK", kCjkHongKong}, {"ja-JP", kCjkJapanese},    {"en-US", kCjkNone},
      {"", kCjkNone},               {"zh-419", kCjkSimplified},
  };
  for (const auto& c : cases) EXPECT_EQ(cjk_class_of_locale(c.tag), c.cjk_class) << c.tag;
}

TEST(OpenCandidate, WithoutAMatchingNameAnIndexPastTheEndTakesTheFirstFace) {
  // Index 3 is out of range for this file, so the result falls back to face 0 instead of failing.
  const auto opened = open_candidate(fixture("two_faces.ttc"), {"No Such Family"}, 3, U'a');
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->chosen.index, 0u);
  // No index is given, so the name alone has to select the second face.
  const auto by_name = open_candidate(fixture("two_faces.ttc"), {"PAIR TWO"}, std::nullopt, U'a');
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->chosen.index, 1u);
  EXPECT_FALSE(open_candidate(fixture("two_faces.ttc"), {}, std::nullopt, U'b'));  // probe not covered
  // A file that is no font gives an empty result.
  EXPECT_FALSE(open_candidate(fixture("random_bytes.bin"), {}, std::nullopt, U'a'));
}

TEST(FaceCandidates, TheHongKongChainChoosesTheHongKongFace) {
  const auto cjk = system_font(vesk_text_test::kNotoSansCjk);
  VESK_END_TEST_WITHOUT(cjk);
  const CandidateList chain = build_fallback_chain(kCjkHongKong);
  ASSERT_EQ(chain.size(), 5u);
  const auto& faces = load_candidate_faces(chain[0]);
  ASSERT_TRUE(faces && !faces->empty());
  // The collection holds one face per region, so the index and the family name are both checked to
  // pin down the right one.
  EXPECT_EQ((*faces)[0].index, 4u);
  EXPECT_EQ(read_family_names((*faces)[0]), "Noto Sans CJK HK");
  EXPECT_EQ(chain[0].names, pingfang_faces(kCjkHongKong).names);
  // Chain length depends on the class: Korean has six candidates where Hong Kong has five.
  EXPECT_EQ(build_fallback_chain(kCjkKorean).size(), 6u);
  EXPECT_EQ(build_fallback_chain(kCjkJapanese)[0].names, std::vector<std::string>{"Noto Sans CJK JP"});
}

TEST(FaceCandidates, TheEmojiCandidateWantsColour) {
  const auto dejavu = system_font(vesk_text_test::kDejaVuSans);
  VESK_END_TEST_WITHOUT(dejavu);
  FaceCandidate monochrome = FaceCandidate::make(dejavu->string(), {});
  // The probe is an emoji code point and colour is demanded, so a font without colour glyphs must
  // be turned down.
  monochrome.probe = 0x1F600;
  monochrome.colour = true;
  EXPECT_FALSE(load_candidate_faces(monochrome));
  EXPECT_NE(monochrome.faces->loaded(), nullptr);  // found nothing, and is not tried again

  const auto emoji = system_font(vesk_text_test::kNotoColorEmoji);
  VESK_END_TEST_WITHOUT(emoji);
  const CandidateList chain = build_fallback_chain(kCjkNone);
  // The emoji candidate is expected last in the chain.
  const auto& faces = load_candidate_faces(chain.back());
  ASSERT_TRUE(faces);
  EXPECT_EQ(read_family_names(faces->front()), "Noto Color Emoji");
}

TEST(FaceCandidates, TheUiListIsNotoSansAndItsExtras) {
  // Both fonts are needed: the first half loads Noto Sans, the second copies DejaVu Sans into a
  // scratch directory.
  for (const auto& path : {vesk_text_test::kNotoSans, vesk_text_test::kDejaVuSans}) {
    const auto font = system_font(path);
    VESK_END_TEST_WITHOUT(font);
  }
  CandidateList list = build_system_ui_candidates();
  ASSERT_EQ(list.size(), 3u);
  list[0].extras.push_back({list[0].path, std::nullopt});  // the listed file again adds nothing
  const auto faces = first_loaded_faces(list);
  ASSERT_TRUE(faces);
  // All four faces come from the first candidate and its extras; a larger count would mean the
  // repeated file was added.
  ASSERT_EQ(faces->size(), 4u);
  EXPECT_EQ(read_family_names((*faces)[0]), "Noto Sans");
  for (const auto& face : *faces) EXPECT_EQ(read_family_names(face), "Noto Sans");
  // The names are equal, so only the ids show that an extra is a different face.
  EXPECT_NE((*faces)[1].id, (*faces)[0].id);

  // Without the first file, the next candidate gives the faces.
  vesk_testing::ScratchDir scratch("ui-candidates");
  // Only the DejaVu file exists under these roots, so the search has to move past the first
  // candidate.
  std::filesystem::create_directories(scratch.path() / "truetype/dejavu");
  std::filesystem::copy_file(vesk_text_test::kDejaVuSans, scratch.path() / "truetype/dejavu/DejaVuSans.ttf");
  const auto next = first_loaded_faces(
      build_system_ui_candidates({scratch.path() / "truetype", scratch.path() / "opentype"}));
  ASSERT_TRUE(next);
  ASSERT_EQ(next->size(), 1u);
  EXPECT_EQ(read_family_names(next->front()), "DejaVu Sans");
}

TEST(FaceCandidates, SixteenThreadsLoadEachCandidateOnce) {
  const auto noto = system_font(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const CandidateList list = build_system_ui_candidates();
  const CandidateList chain = build_fallback_chain(kCjkNone);
  // Sized before the threads start, and each thread writes only its own slot, so the writes need
  // no lock.
  std::vector<const std::optional<FaceList>*> seen(16);
  {
    // The inner scope joins the threads when the vector is destroyed, so every slot is filled
    // before the checks below.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&, i] {
        seen[i] = i % 2 == 0 ? &load_candidate_faces(list[0]) : &load_candidate_faces(chain[2]);
      });
    }
  }
  // Even slots hold one candidate's result and odd slots the other's, so slot 14 must equal slot 0
  // and slot 15 slot 1. Addresses are compared: equal ones mean the threads got the same stored
  // object.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i % 2]);
  ASSERT_TRUE(*seen[0]);
  ASSERT_TRUE(*seen[1]);
}

}  // namespace
}  // namespace vesk_text
