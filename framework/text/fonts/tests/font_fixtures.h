#pragma once
// Where the tests find their fonts: the tiny committed fixtures, and Debian's fonts, which a test
// needs as they are (a test without one skips on a developer's machine and fails in CI).
#include <expected>
#include <filesystem>
#include <string>

namespace vesk_text_test {

inline std::filesystem::path fixture(const std::string& name) { return std::filesystem::path(VESK_FONT_FIXTURES) / name; }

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

}  // namespace vesk_text_test
