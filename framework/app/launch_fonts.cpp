/*
 * Reads the fonts of a launch spec into faces, all or nothing: one bad font discards the faces
 * read before it, and a spec without fonts gives an empty list.
 */
#include "framework/app/launch_fonts.h"

namespace vesk_app {

std::variant<vesk_text::FaceList, LaunchSpecError> load_launch_fonts(const LaunchSpec& spec) {
  vesk_text::FaceList faces;
  for (const auto& bytes : spec.fonts) {
    // Tested before parsing so that empty data gets its own message.
    if (bytes.empty()) {
      return LaunchSpecError{"the font given to LaunchSpec::with_font cannot be read: the font data is empty",
                             "invalid_font"};
    }
    auto face = vesk_text::face_from_bytes(bytes);
    if (!face) {
      return LaunchSpecError{"the font given to LaunchSpec::with_font cannot be read: no font face at index 0",
                             "invalid_font"};
    }
    faces.push_back(std::move(*face));
  }
  return faces;
}

}  // namespace vesk_app
