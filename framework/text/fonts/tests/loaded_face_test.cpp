/*
 * Checks what a face loaded from font bytes reports: its identity, default settings, units per em,
 * character coverage and colour glyphs. Faces are made from bytes in memory or through a font file
 * cache, and the two ways must agree on the id. Bytes that are not a font, and an index past the
 * last face, must give no face.
 */
#include "framework/text/fonts/loaded_face.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "framework/testing/real_components.h"
#include "framework/testing/scratch_dir.h"
#include "framework/text/fonts/family_names.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_text {
namespace {

using vesk_text_test::fixture;

// Binary mode and stream buffer iterators keep every byte, whitespace included. A file that cannot
// be opened reads as an empty vector.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each call makes a new buffer, so faces that should share one must be given the same pointer.
FontBytes shared_bytes(const std::filesystem::path& path) {
  return std::make_shared<const std::vector<std::uint8_t>>(file_bytes(path));
}

// FNV-1a written out again here, so the face id is checked against arithmetic of its own.
std::uint64_t independent_id(const std::vector<std::uint8_t>& bytes, std::uint32_t index) {
  std::uint64_t h = 14695981039346656037ULL;
  for (const auto b : bytes) h = (h ^ b) * 1099511628211ULL;
  // The index goes in last, as one whole value, so faces of one collection get different ids from
  // the same bytes. Unsigned overflow wraps, as the hash needs.
  return (h ^ static_cast<std::uint64_t>(index)) * 1099511628211ULL;
}

TEST(LoadedFace, IdentityFollowsTheBytesAndTheIndex) {
  const auto bytes = file_bytes(fixture("two_faces.ttc"));
  const auto data = std::make_shared<const std::vector<std::uint8_t>>(bytes);
  const auto first = LoadedFace::from_data(data, 0);
  const auto second = LoadedFace::from_data(data, 1);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, second->id);
  EXPECT_EQ(first->id, independent_id(bytes, 0));
  EXPECT_EQ(second->id, independent_id(bytes, 1));
  EXPECT_EQ(first->data, second->data);  // one shared buffer

  vesk_testing::ScratchDir scratch("font-identity");
  // The same bytes under another path must give the same ids, which shows that the path plays no
  // part in them.
  std::filesystem::copy_file(fixture("two_faces.ttc"), scratch.path() / "copy.ttc");
  FontFileCache cache;
  const auto from_fixture = cache.faces(fixture("two_faces.ttc"));
  const auto from_copy = cache.faces(scratch.path() / "copy.ttc");
  ASSERT_TRUE(from_fixture && from_copy);
  ASSERT_EQ(from_fixture->count, 2u);
  ASSERT_EQ(from_copy->count, 2u);
  EXPECT_EQ((*from_fixture->faces)[0].id, (*from_copy->faces)[0].id);
  EXPECT_EQ((*from_fixture->faces)[1].id, (*from_copy->faces)[1].id);
  // Loading through the cache and calling from_data directly must arrive at the same id.
  EXPECT_EQ((*from_fixture->faces)[1].id, second->id);
}

TEST(LoadedFace, FreshFacesCarryNoSettings) {
  const auto face = face_from_bytes(file_bytes(fixture("mac_roman.ttf")));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->index, 0u);
  EXPECT_EQ(face->units_per_em, 1000);
  EXPECT_EQ(face->embolden, 0.0f);
  EXPECT_EQ(face->slant, 0.0f);
  EXPECT_EQ(face->variant, 0);
  EXPECT_EQ(face->tabular, 0);
  // The variations pointer is set even when there are none, so an unvaried face has an empty list
  // and not a null one.
  ASSERT_NE(face->variations, nullptr);
  EXPECT_TRUE(face->variations->empty());
  // With no settings to tell it apart, the face's key is simply its id.
  EXPECT_EQ(face_key(*face), face->id);
}

TEST(LoadedFace, BytesThatAreNoFontGiveNoFace) {
  EXPECT_FALSE(face_from_bytes(file_bytes(fixture("random_bytes.bin"))));
  EXPECT_FALSE(face_from_bytes({}));
  // The font is valid but holds a single face, at index 0, so asking for index 1 gives nothing.
  EXPECT_FALSE(LoadedFace::from_data(shared_bytes(fixture("mac_roman.ttf")), 1));
}

// Widths are scaled by size over units per em, so a zero taken from the file as it stands could
// not serve as the divisor.
TEST(LoadedFace, ZeroUnitsPerEmReadsAsAThousand) {
  const auto face = LoadedFace::from_data(shared_bytes(fixture("zero_units_per_em.ttf")), 0);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->units_per_em, 1000);
}

TEST(LoadedFace, CoversWhatItsCharacterMapHolds) {
  const auto face = face_from_bytes(file_bytes(fixture("mac_roman.ttf")));
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->covers(U'a'));
  EXPECT_FALSE(face->covers(U'b'));
  EXPECT_FALSE(face->covers(0x4E2D));
  // A face without data covers nothing, and asking it is allowed.
  EXPECT_FALSE(LoadedFace{}.covers(U'a'));
}

TEST(LoadedFace, ColourGlyphs) {
  const auto sbix = face_from_bytes(file_bytes(fixture("sbix_only.ttf")));
  const auto plain = face_from_bytes(file_bytes(fixture("mac_roman.ttf")));
  ASSERT_TRUE(sbix && plain);
  EXPECT_TRUE(has_colour_glyphs(*sbix));
  EXPECT_FALSE(has_colour_glyphs(*plain));
  EXPECT_FALSE(has_colour_glyphs(LoadedFace{}));

  // The fixture checks come first, so they run even where the installed fonts are absent and the
  // test ends here.
  const auto emoji = vesk_text_test::system_font(vesk_text_test::kNotoColorEmoji);
  VESK_END_TEST_WITHOUT(emoji);
  const auto dejavu = vesk_text_test::system_font(vesk_text_test::kDejaVuSans);
  VESK_END_TEST_WITHOUT(dejavu);
  const auto emoji_faces = font_file_faces(*emoji);
  const auto dejavu_faces = font_file_faces(*dejavu);
  ASSERT_TRUE(emoji_faces && dejavu_faces);
  // The counts are asserted before the first face is indexed below.
  ASSERT_EQ(emoji_faces->count, 1u);
  ASSERT_EQ(dejavu_faces->count, 1u);
  EXPECT_TRUE(has_colour_glyphs((*emoji_faces->faces)[0]));
  EXPECT_TRUE((*emoji_faces->faces)[0].covers(0x1F600));
  EXPECT_FALSE(has_colour_glyphs((*dejavu_faces->faces)[0]));
}

TEST(LoadedFace, CloneSharesTheData) {
  const auto faces = font_file_faces(fixture("two_faces.ttc"));
  ASSERT_TRUE(faces);
  const FaceList copy = clone_face_list(*faces->faces);
  ASSERT_EQ(copy.size(), 2u);
  // Equal pointers show that the copy refers to the same font buffer and variation list and does
  // not duplicate them.
  EXPECT_EQ(copy[0].data, (*faces->faces)[0].data);
  EXPECT_EQ(copy[1].variations, (*faces->faces)[1].variations);
}

}  // namespace
}  // namespace vesk_text
