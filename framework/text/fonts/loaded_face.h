#pragma once
// One face of a font file held in memory, with a stable identity. Faces are cheap to copy: every
// face of a file shares the file's one buffer, so a collection is read and kept once.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk_text {

using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct VariationSetting {
  std::array<char, 4> tag{};
  float value = 0.0f;
  bool operator==(const VariationSetting&) const = default;
};

struct LoadedFace {
  FontBytes data;
  std::shared_ptr<const std::vector<VariationSetting>> variations;
  std::uint64_t id = 0;
  std::uint32_t index = 0;
  float embolden = 0.0f;
  float slant = 0.0f;
  std::uint16_t units_per_em = 1000;
  std::uint8_t variant = 0;
  std::uint8_t tabular = 0;

  // Nothing when the font parser cannot open a face at that index.
  static std::optional<LoadedFace> from_data(FontBytes data, std::uint32_t index);
  // Whether the face's character map gives a glyph other than 0 for the code point.
  bool covers(char32_t code_point) const;
};

using FaceList = std::vector<LoadedFace>;

// from_data at index 0 on bytes the caller hands over.
std::optional<LoadedFace> face_from_bytes(std::vector<std::uint8_t> bytes);

// The 64-bit FNV-1a of the whole file: every face id of the file derives from it.
std::uint64_t font_file_hash(const std::vector<std::uint8_t>& bytes);
std::uint64_t face_id(std::uint64_t file_hash, std::uint32_t index);

// The key painters hand back to find a face again: the id, mixed once more for a variant.
std::uint64_t face_key(const LoadedFace& face);

// The number of faces the parser finds: a collection's count, 1 for a single font, 0 for anything else.
std::uint32_t font_face_count(const FontBytes& data);

// Built from the first index and an already computed file hash, so a collection is hashed once.
std::optional<LoadedFace> face_with_file_hash(FontBytes data, std::uint32_t index, std::uint64_t file_hash);

// COLR, sbix with maxp, CBDT or EBDT, each of its least useful size.
bool has_colour_glyphs(const LoadedFace& face);

// New handles sharing each face's data and variations.
FaceList clone_face_list(const FaceList& faces);

}  // namespace vesk_text
