/*
 * Turns font bytes held in memory into LoadedFace values and answers questions about them.
 * FreeType decides whether a face opens and how many there are, while HarfBuzz faces supply the
 * raw tables. A face is built by hashing the file, checking that the index opens, reading the
 * units per em and then deriving the id from hash and index. The bytes stay in one shared buffer
 * that the resulting face holds on to.
 */
#include "framework/text/fonts/loaded_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <utility>

#include "framework/text/fonts/face_tables.h"
#include "framework/text/fonts/shaping_font.h"

namespace vesk_text {
namespace {

constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

// Reads the big-endian 16-bit value at offset 18, so bytes 0x03 0xE8 give 1000. A result of 0 is
// ambiguous alone: `present` tells a stored zero from a table that is too short.
std::uint16_t raw_units_per_em(hb_face_t* face, bool& present) {
  const FaceTable head(face, "head");
  const auto bytes = head.bytes();
  present = bytes.size() >= 20;
  return present ? static_cast<std::uint16_t>((bytes[18] << 8) | bytes[19]) : 0;
}

// FreeType refuses a face whose head table gives 0 units per em; such a face still has its
// outlines and character map, and is read with 1000 units per em instead.
bool only_units_per_em_is_zero(const FontBytes& data, long index) {
  const HbFace face = open_hb_face(data, static_cast<std::uint32_t>(index));
  bool present = false;
  // The call has to stay leftmost, since it sets the `present` that the next operand reads.
  return raw_units_per_em(face.get(), present) == 0 && present && hb_face_get_glyph_count(face.get()) > 0;
}

// A FreeType library of its own for each question, so no FreeType object is ever used by two
// threads at once.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  ~FreeTypeLibrary() {
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  // The face count FreeType reports for the index (-1 asks for the count alone), or nothing
  // when it cannot open that face.
  std::optional<long> open(const FontBytes& data, long index) const {
    if (library_ == nullptr || data == nullptr || data->empty()) return std::nullopt;
    FT_Face face = nullptr;
    const FT_Error error = FT_New_Memory_Face(library_, data->data(), static_cast<FT_Long>(data->size()), index, &face);
    // A count query passes -1, which names no face, so face 0 is examined for it.
    if (error == FT_Err_Invalid_Table && only_units_per_em_is_zero(data, index < 0 ? 0 : index)) {
      // The blob borrows the bytes without copying them; it is a temporary that ends with this
      // statement, while `data` still holds the buffer.
      return static_cast<long>(hb_face_count(HbBlob(hb_blob_create(reinterpret_cast<const char*>(data->data()),
                                                                   static_cast<unsigned>(data->size()),
                                                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr))
                                                 .get()));
    }
    if (error != 0) return std::nullopt;
    // Read before FT_Done_Face, which frees the face record.
    const long count = face->num_faces;
    FT_Done_Face(face);
    return count;
  }

 private:
  FT_Library library_ = nullptr;
};

std::uint16_t read_units_per_em(hb_face_t* face) {
  bool present = false;
  const std::uint16_t units = raw_units_per_em(face, present);
  return units == 0 ? 1000 : units;
}

}  // namespace

std::uint64_t font_file_hash(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = kFnvBasis;
  for (const std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

// The prime is odd, so multiplying modulo 2^64 loses nothing: two different indices with the same
// file hash never get the same id.
std::uint64_t face_id(std::uint64_t file_hash, std::uint32_t index) { return (file_hash ^ index) * kFnvPrime; }

std::uint64_t face_key(const LoadedFace& face) {
  if (face.variant == 0) return face.id;
  // Mixes in the constant 1, so the key depends on whether the variant is nonzero, not on its
  // value.
  return (((kFnvBasis ^ face.id) * kFnvPrime) ^ 1) * kFnvPrime;
}

std::uint32_t font_face_count(const FontBytes& data) {
  const auto count = FreeTypeLibrary().open(data, -1);
  if (!count || *count < 0) return 0;
  return static_cast<std::uint32_t>(*count);
}

std::optional<LoadedFace> face_with_file_hash(FontBytes data, std::uint32_t index, std::uint64_t file_hash) {
  if (!FreeTypeLibrary().open(data, static_cast<long>(index))) return std::nullopt;
  const HbFace hb_face = open_hb_face(data, index);
  LoadedFace face;
  face.units_per_em = read_units_per_em(hb_face.get());
  // Moved only after both parsers have used it; moving the pointer leaves the bytes where they
  // are.
  face.data = std::move(data);
  face.variations = std::make_shared<const std::vector<VariationSetting>>();
  face.id = face_id(file_hash, index);
  face.index = index;
  return face;
}

std::optional<LoadedFace> LoadedFace::from_data(FontBytes data, std::uint32_t index) {
  if (data == nullptr) return std::nullopt;
  // Hashed in its own statement because the next one moves `data` away, and argument evaluation
  // order is not fixed.
  const std::uint64_t hash = font_file_hash(*data);
  return face_with_file_hash(std::move(data), index, hash);
}

std::optional<LoadedFace> face_from_bytes(std::vector<std::uint8_t> bytes) {
  return LoadedFace::from_data(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), 0);
}

bool LoadedFace::covers(char32_t code_point) const {
  return data != nullptr && shaping_font(*this)->covers(code_point);
}

bool has_colour_glyphs(const LoadedFace& face) {
  if (face.data == nullptr || !FreeTypeLibrary().open(face.data, static_cast<long>(face.index))) return false;
  const HbFace hb_face = open_hb_face(face.data, face.index);
  hb_face_t* raw = hb_face.get();
  if (FaceTable(raw, "COLR").bytes().size() >= 14) return true;
  // The sbix strikes are laid out by glyph count, which is stored in maxp, so sbix does not count
  // without it.
  if (FaceTable(raw, "sbix").bytes().size() >= 8 && FaceTable(raw, "maxp").bytes().size() >= 6) return true;
  if (FaceTable(raw, "CBDT").bytes().size() >= 4) return true;
  return FaceTable(raw, "EBDT").bytes().size() >= 4;
}

FaceList clone_face_list(const FaceList& faces) { return FaceList(faces.begin(), faces.end()); }

}  // namespace vesk_text
