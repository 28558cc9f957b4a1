#pragma once
// A face the host puts in place of its configured primary faces: font data held in memory
// (shared, never copied) and the index of the face in it, as a collection numbers its faces.
#include <cstdint>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct FontSource {
  FontBytes data;
  std::uint32_t face_index = 0;
};

// The faces the source names that load, in order, as a primary face list; a face the font parser
// cannot open is left out, so an unreadable source gives an empty list.
FaceList resolve_font_source_faces(const FontSource& source);

}  // namespace vesk_text
