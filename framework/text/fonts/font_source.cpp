/*
 * Opens the single face a source names and returns it as a list of one or none.
 */
#include "framework/text/fonts/font_source.h"

#include <optional>
#include <utility>

namespace vesk_text {

FaceList resolve_font_source_faces(const FontSource& source) {
  FaceList faces;
  if (std::optional<LoadedFace> face = LoadedFace::from_data(source.data, source.face_index)) {
    faces.push_back(std::move(*face));
  }
  return faces;
}

}  // namespace vesk_text
