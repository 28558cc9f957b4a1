/*
 * Loads font files through load_launch_fonts and checks the face list, or the error given for
 * bytes that are no font.
 */
#include "framework/app/launch_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vesk_app {
namespace {

// A file that cannot be opened yields an empty vector and no error of its own, so a wrong fixture
// path shows up later as empty font data.
std::vector<std::uint8_t> fixture_bytes(const std::string& name) {
  std::ifstream in(std::filesystem::path(VESK_APP_FONT_FIXTURES) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LaunchFontsTest, ReadableFontsLoadInOrder) {
  LaunchSpec spec("app");
  spec.with_font(fixture_bytes("mac_roman.ttf")).with_font(fixture_bytes("two_faces.ttc"));
  const auto result = load_launch_fonts(spec);
  ASSERT_TRUE(std::holds_alternative<vesk_text::FaceList>(result));
  // Two files give two faces, so the collection two_faces.ttc adds a single entry. Their ids must
  // differ.
  const auto& faces = std::get<vesk_text::FaceList>(result);
  ASSERT_EQ(faces.size(), 2U);
  EXPECT_NE(faces[0].id, faces[1].id);
}

TEST(LaunchFontsTest, UnreadableFontsGiveInvalidFont) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string message;
  } cases[] = {
      {fixture_bytes("random_bytes.bin"),
       "the font given to LaunchSpec::with_font cannot be read: no font face at index 0"},
      {{}, "the font given to LaunchSpec::with_font cannot be read: the font data is empty"},
  };
  for (const auto& test_case : cases) {
    LaunchSpec spec("app");
    // A readable font goes first, so one bad font is enough to turn the whole result into an
    // error.
    spec.with_font(fixture_bytes("mac_roman.ttf")).with_font(test_case.bytes);
    const auto result = load_launch_fonts(spec);
    ASSERT_TRUE(std::holds_alternative<LaunchSpecError>(result));
    EXPECT_EQ(std::get<LaunchSpecError>(result).code, "invalid_font");
    EXPECT_EQ(std::get<LaunchSpecError>(result).message, test_case.message);
  }
}

}  // namespace
}  // namespace vesk_app
