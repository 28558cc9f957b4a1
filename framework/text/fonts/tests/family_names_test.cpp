#include "framework/text/fonts/family_names.h"

#include <gtest/gtest.h>

#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_text {
namespace {

using vesk_text_test::fixture;

LoadedFace first_fixture_face(const std::string& name) {
  const auto faces = font_file_faces(fixture(name));
  EXPECT_TRUE(faces && faces->count > 0) << name;
  return (faces && faces->count > 0) ? (*faces->faces)[0] : LoadedFace{};
}

TEST(ReadFamilyNames, RanksTheRecordsOfTheNameTable) {
  const struct {
    const char* file;
    const char* family;
  } cases[] = {
      {"mac_and_windows.ttf", "Windows US"},           // en-US beats Macintosh English
      {"japanese_only_16.ttf", "日本語"},              // the first record of the pass
      {"typographic_family.ttf", "Typographic Family"},  // ID 16 beats ID 1
      {"language_tag.ttf", "Tagged"},                  // a version-1 tag en-US
      {"mac_roman.ttf", "Café"},                       // Mac Roman 0x8E
      {"name_out_of_bounds.ttf", ""},                  // a string past the table's end
  };
  for (const auto& c : cases) {
    const auto family = read_family_names(first_fixture_face(c.file));
    ASSERT_TRUE(family) << c.file;
    EXPECT_EQ(*family, c.family) << c.file;
  }
}

TEST(ReadFamilyNames, TruncatedTablesReadNothingOutside) {
  EXPECT_FALSE(read_family_names_from_table({}));
  const std::uint8_t header_only[] = {0, 0, 0, 5, 0, 66};  // five records promised, none present
  EXPECT_FALSE(read_family_names_from_table(header_only));
  // One Windows en-US family record whose string offset points past the end.
  const std::uint8_t record[] = {0, 0, 0, 1, 0, 18, 0, 3, 0, 1, 4, 9, 0, 1, 0, 4, 0xFF, 0xF0};
  const auto family = read_family_names_from_table(record);
  ASSERT_TRUE(family);
  EXPECT_EQ(*family, "");
}

TEST(SameFamilyFaces, KeepsTheFacesOfTheChosenFamily) {
  const auto faces = font_file_faces(fixture("two_faces.ttc"));
  ASSERT_TRUE(faces && faces->count == 2);
  const FaceList same = same_family_faces(*faces->faces, (*faces->faces)[1]);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].index, 1u);
}

}  // namespace
}  // namespace vesk_text
