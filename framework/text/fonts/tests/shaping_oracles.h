#pragma once
// The independent references the shaping and fallback tests compare with: HarfBuzz's hb-shape
// (libharfbuzz-bin) and fontconfig's fc-match, run as child processes. Without either a test
// skips on a developer's machine and fails in CI, where scripts/setup.sh installs both.
#include <stdio.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/utf8.h"
#include "framework/testing/node_packages.h"
#include "framework/text/fonts/font_file_cache.h"

namespace vesk_text_test {

// Standard output of the command; a failed start or a non-zero exit is an error.
inline std::expected<std::string, std::string> run_tool(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& arg : argv) command += vesk_testing::shell_quoted(arg) + " ";
  command += "2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::unexpected("cannot start " + argv.front());
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected(argv.front() + " failed: " + out);
  }
  return out;
}

// Whether hb-shape and fc-match are installed, or which one is missing.
inline std::expected<bool, std::string> oracles_installed() {
  for (const char* tool : {"hb-shape", "fc-match"}) {
    const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) {
      return std::unexpected(std::string(tool) + " is not installed (scripts/setup.sh installs it)");
    }
  }
  return true;
}

struct FaceFile {
  std::filesystem::path path;
  std::uint32_t index = 0;
  bool operator==(const FaceFile&) const = default;
};

// The face fc-match picks for a pattern such as "Noto Sans:charset=928".
inline std::expected<FaceFile, std::string> fc_match(const std::string& pattern) {
  auto out = run_tool({"fc-match", "--format=%{file}\n%{index}", pattern});
  if (!out) return std::unexpected(out.error());
  const std::size_t feed = out->find('\n');
  if (feed == std::string::npos) return std::unexpected("fc-match gave " + *out);
  return FaceFile{out->substr(0, feed), static_cast<std::uint32_t>(std::stoul(out->substr(feed + 1))) & 0xFFFFu};
}

// The face at that file and index, as the process's font file cache holds it.
inline std::expected<vesk_text::LoadedFace, std::string> face_at(const FaceFile& file) {
  const auto faces = vesk_text::font_file_faces(file.path);
  if (!faces || file.index >= faces->faces->size()) return std::unexpected("cannot load " + file.path.string());
  return (*faces->faces)[file.index];
}

// The text's code points, each once, in text order.
inline std::u32string characters_of(std::string_view text) {
  std::u32string characters;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = vesk::next_char(text, pos);
    if (characters.find(c) == std::u32string::npos) characters.push_back(c);
  }
  return characters;
}

// The charset element of an fc-match pattern: the code points in hexadecimal.
inline std::string charset_of(std::u32string_view characters) {
  std::string charset;
  for (const char32_t c : characters) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%s%x", charset.empty() ? "" : " ", static_cast<unsigned>(c));
    charset += hex;
  }
  return charset;
}

// The glyph ids hb-shape gives for text[start, end) in the given direction, with the rest of
// the text as context, in the order it draws them.
inline std::expected<std::vector<std::uint32_t>, std::string> hb_shape_glyphs(const FaceFile& face,
                                                                               std::string_view text, std::size_t start,
                                                                               std::size_t end, bool right_to_left) {
  auto out = run_tool({"hb-shape", "--no-glyph-names", "--no-positions", "--no-clusters",
                       "--face-index=" + std::to_string(face.index),
                       std::string("--direction=") + (right_to_left ? "rtl" : "ltr"),
                       "--text-before=" + std::string(text.substr(0, start)),
                       "--text-after=" + std::string(text.substr(end)), face.path.string(),
                       std::string(text.substr(start, end - start))});
  if (!out) return std::unexpected(out.error());
  // "[908|1381|1355]"
  std::vector<std::uint32_t> glyphs;
  const std::size_t open = out->find('[');
  const std::size_t close = out->find(']');
  if (open == std::string::npos || close == std::string::npos) return std::unexpected("hb-shape gave " + *out);
  std::string_view list = std::string_view(*out).substr(open + 1, close - open - 1);
  while (!list.empty()) {
    const std::size_t bar = list.find('|');
    glyphs.push_back(static_cast<std::uint32_t>(std::stoul(std::string(list.substr(0, bar)))));
    list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
  }
  return glyphs;
}

}  // namespace vesk_text_test
