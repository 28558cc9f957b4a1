#pragma once
// Where the tests find their fonts: the tiny committed fixtures, and Debian's fonts, which a test
// needs as they are (a test without one skips on a developer's machine and fails in CI).
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text_test {

// Only the font tests carry the fixtures; other tests use the installed fonts alone.
#ifdef VESK_FONT_FIXTURES
inline std::filesystem::path fixture(const std::string& name) { return std::filesystem::path(VESK_FONT_FIXTURES) / name; }
#endif

inline const std::filesystem::path kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path kNotoColorEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
inline const std::filesystem::path kNotoSansCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline const std::filesystem::path kNotoSansHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
// wght 100 to 900 and slnt -10 to 0, upright by default.
inline const std::filesystem::path kInterVariable = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

inline std::expected<std::filesystem::path, std::string> system_font(const std::filesystem::path& path) {
  if (std::filesystem::exists(path)) return path;
  return std::unexpected("missing font " + path.string() + " (scripts/setup.sh installs it)");
}

// A face of an installed font, or why there is none.
inline std::expected<vesk_text::LoadedFace, std::string> installed_face(const std::filesystem::path& path,
                                                                        std::uint32_t index = 0) {
  const auto found = system_font(path);
  if (!found) return std::unexpected(found.error());
  // One read of the whole file: the CJK collection is 19 MB, too slow byte by byte under the sanitizers.
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(*found));
  std::ifstream in(*found, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto face = vesk_text::LoadedFace::from_data(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), index);
  if (!face) return std::unexpected("the parser cannot open " + found->string());
  return *face;
}

}  // namespace vesk_text_test
