#pragma once
// The first face of an installed font as the one-face list a stack takes, read through the
// process's font file cache as the product reads it, or why there is none.
#include <expected>
#include <filesystem>
#include <string>

#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace vesk_text_test {

inline std::expected<vesk_text::FaceList, std::string> installed_first_face_list(const std::filesystem::path& path) {
  const auto found = system_font(path);
  if (!found) return std::unexpected(found.error());
  const auto faces = vesk_text::font_file_faces(*found);
  if (!faces || faces->faces->empty()) return std::unexpected("no face in " + found->string());
  return vesk_text::FaceList{faces->faces->front()};
}

}  // namespace vesk_text_test
