/*
 * Checks how a list of faces and a request become one face: picking by weight and style, setting
 * the axes of a variable font, or synthesising weight and slant where a static font has no axis.
 * Helpers build the face lists from fixture files and the requests, and the tests pass both to
 * match_family_face with a stack, whose cache keeps the adapted faces. Later lookups by face key
 * or match key read that same cache, so they have to follow the match that fills it. The last test
 * covers language tag matching, which uses no fonts.
 */
#include "framework/text/fonts/face_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/testing/real_components.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_text {
namespace {

using vesk_text_test::fixture;

// ADD_FAILURE records the failure and lets the helper go on, since the fatal ASSERT macros cannot
// be used in a function that returns a value. The caller then works with an empty LoadedFace.
LoadedFace first_face(const std::filesystem::path& path) {
  const auto faces = font_file_faces(path);
  if (!faces || faces->faces->empty()) ADD_FAILURE() << "no face in " << path;
  return faces && !faces->faces->empty() ? faces->faces->front() : LoadedFace{};
}

// The faces keep the order of the list, so {300, 700} gives weight_300.ttf first.
FaceList weights(const std::vector<int>& list) {
  FaceList faces;
  for (const int weight : list) faces.push_back(first_face(fixture("weight_" + std::to_string(weight) + ".ttf")));
  return faces;
}

// The family key is the same in each request, so two requests differ by weight and italic alone.
FontRequest request(std::uint16_t weight, bool italic = false) {
  FontRequest r;
  r.family_key = 77;
  r.weight = weight;
  r.italic = italic ? 1 : 0;
  return r;
}

// A face without a variations list reads as one with no settings, which lets the tests compare
// values without a null check.
std::vector<VariationSetting> variations_of(const LoadedFace& face) {
  return face.variations ? *face.variations : std::vector<VariationSetting>{};
}

TEST(FaceMatching, WeightTiersPickTheCssFace) {
  struct Case {
    std::vector<int> faces;
    std::uint16_t wanted;
    float chosen;
  };
  // The nearest weight does not simply win. 500 takes 400; 350 takes 300 although 400 is as near;
  // 600 goes up to 700. 450 looks upwards only as far as 500: it finds 480 in {300, 480}, but
  // falls to 300 in {300, 700}.
  const Case cases[] = {
      {{300, 400, 700}, 500, 400}, {{300, 400, 700}, 350, 300}, {{300, 400, 700}, 600, 700},
      {{300, 700}, 450, 300},      {{300, 480}, 450, 480},      {{300, 400, 700}, 400, 400},
  };
  for (const Case& c : cases) {
    const FontStack stack = FontStack::make_default();
    const LoadedFace face = match_family_face(stack, weights(c.faces), request(c.wanted));
    EXPECT_EQ(face_weight(face), c.chosen) << "asked " << c.wanted << " of " << c.faces.size() << " faces";
  }
}

TEST(FaceMatching, VariableAxesFollowTheRequest) {
  const auto inter = vesk_text_test::system_font(vesk_text_test::kInterVariable);
  VESK_END_TEST_WITHOUT(inter);
  const FontStack stack = FontStack::make_default();
  const FaceList family = {first_face(*inter)};
  // The range reads minimum, default, maximum; the weight range below keeps just the two ends.
  EXPECT_EQ(fvar_axis(family[0], kWeightAxis), (AxisRange{100, 400, 900}));
  EXPECT_EQ(face_weight_range(family[0]), (std::pair<float, float>{100, 900}));

  // 650 lies within 100 to 900, so the weight axis takes it exactly and no emboldening is added on
  // top.
  const LoadedFace bold = match_family_face(stack, family, request(650));
  EXPECT_EQ(variations_of(bold), (std::vector<VariationSetting>{{kWeightAxis, 650}}));
  EXPECT_EQ(bold.embolden, 0.0f);
  EXPECT_EQ(face_weight(bold), 650.0f);

  // Settings are compared in order, weight before slant. The synthetic slant has to stay 0, or the
  // glyphs would lean twice.
  const LoadedFace italic = match_family_face(stack, family, request(650, true));
  EXPECT_EQ(variations_of(italic), (std::vector<VariationSetting>{{kWeightAxis, 650}, {kSlantAxis, -10}}));
  EXPECT_EQ(italic.slant, 0.0f);
  EXPECT_TRUE(face_is_italic(italic));
  // Faces are looked up by key, so two settings of one font need different keys.
  EXPECT_NE(face_key(italic), face_key(bold));

  const FaceList slanted = {first_face(fixture("slnt_axis.ttf"))};
  // Having a slant axis is enough to match an italic request, even while the face stands upright
  // at its default.
  EXPECT_TRUE(face_matches_style(slanted[0], true));
  EXPECT_FALSE(face_is_italic(slanted[0]));
  // The slant is -14 here and -10 for the font above, so it comes from the font's own axis and is
  // no constant.
  const LoadedFace oblique = match_family_face(stack, slanted, request(400, true));
  EXPECT_EQ(variations_of(oblique), (std::vector<VariationSetting>{{kSlantAxis, -14}}));
  EXPECT_EQ(oblique.slant, 0.0f);
}

TEST(FaceMatching, StaticFacesAreSynthesisedAndCached) {
  const FontStack stack = FontStack::make_default();
  const FaceList regular = weights({400});

  const LoadedFace bold = match_family_face(stack, regular, request(700));
  // Emboldening grows with the em size: a face of 1000 units per em would get about 17.86 units.
  EXPECT_EQ(bold.embolden, static_cast<float>(regular[0].units_per_em) * 0.017857144f);
  EXPECT_TRUE(variations_of(bold).empty());
  // 550 asked of a 400 face is too small a step for emboldening, while 700 above is enough.
  EXPECT_EQ(match_family_face(stack, regular, request(550)).embolden, 0.0f);
  // Nothing to adapt: the face itself, same identity.
  EXPECT_EQ(face_key(match_family_face(stack, regular, request(400))), face_key(regular[0]));

  const LoadedFace italic = match_family_face(stack, regular, request(400, true));
  EXPECT_EQ(italic.slant, 0.249f);
  EXPECT_NE(face_key(italic), face_key(regular[0]));
  EXPECT_EQ(italic.data, regular[0].data);
  // No family of this stack holds the slanted face. It is found because matching stored it in the
  // cache, which works through a const stack too.
  const auto found = stack.face_by_key(face_key(italic));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->slant, 0.249f);

  // The match key joins the hash of the face list with the request, so both must equal those of
  // the match above to find its entry.
  const auto cached = stack.face_cache->match(face_match_key(face_list_hash(regular), request(400, true)));
  ASSERT_TRUE(cached);
  EXPECT_EQ(face_key(*cached), face_key(italic));
  EXPECT_EQ(face_key(match_family_face(stack, regular, request(400, true))), face_key(italic));
  // A copy of the stack shares the cache.
  const FontStack copy = stack;
  EXPECT_TRUE(copy.face_by_key(face_key(italic)));
}

TEST(FaceMatching, TheStyleFilterPrefersFacesOfTheWantedStyle) {
  const auto inter = vesk_text_test::system_font(vesk_text_test::kInterVariable);
  VESK_END_TEST_WITHOUT(inter);
  const FontStack stack = FontStack::make_default();
  // The static 700 face is closer in weight, but only the variable face can slant.
  const FaceList family = {first_face(fixture("weight_700.ttf")), first_face(*inter)};
  const LoadedFace italic = match_family_face(stack, family, request(700, true));
  // The data is compared, not the key, because the slant setting gives the returned face another
  // key than the one in the list.
  EXPECT_EQ(italic.data, family[1].data);
  // Both faces can give an upright 700; the static one is returned unadapted, with its key
  // unchanged.
  const LoadedFace upright = match_family_face(stack, family, request(700));
  EXPECT_EQ(face_key(upright), face_key(family[0]));
}

TEST(LocaleMatches, SubtagsAndChineseScripts) {
  struct Case {
    const char* wanted;
    const char* candidate;
    std::optional<std::size_t> specificity;
  };
  // TW and HK stand for Hant, and SG for Hans, so they match at 2; a bare language matches at 1.
  // Case and the choice of "_" or "-" make no difference, and empty tags do not match even each
  // other.
  const Case cases[] = {
      {"zh-TW", "zh-Hant", 2}, {"zh_HK", "zh-hant", 2}, {"zh-CN", "zh-Hant", std::nullopt},
      {"zh-SG", "zh-Hans", 2}, {"en-US", "en", 1},      {"en-US", "en-GB", std::nullopt},
      {"de", "fr", std::nullopt}, {"", "", std::nullopt}, {"EN_us", "en-US", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locale_match_specificity(c.wanted, c.candidate), c.specificity) << c.wanted << " / " << c.candidate;
  }
  const auto match = locale_matches("zh-TW", "zh-Hant", std::string("title"));
  ASSERT_TRUE(match);
  // The tag handed back is the candidate's, not the wanted one.
  EXPECT_EQ(match->tag, "zh-Hant");
  EXPECT_EQ(match->specificity, 2u);
  EXPECT_EQ(match->value, "title");
}

}  // namespace
}  // namespace vesk_text
