#pragma once
// The family name a face gives in its name table, read with a bounds-checked reader of our own:
// font files come from outside, so every offset and length is checked against the table.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

// The typographic family (name ID 16), or the family (ID 1) when the table has no ID 16.
std::optional<std::string> read_family_names(const LoadedFace& face);
// The same on the bytes of a name table.
std::optional<std::string> read_family_names_from_table(std::span<const std::uint8_t> table);

// In file order, every face with the chosen face's key or exactly its family name; only the chosen
// face when it has no family name.
FaceList same_family_faces(const FaceList& faces, const LoadedFace& chosen);

}  // namespace vesk_text
