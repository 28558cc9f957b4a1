#pragma once
// The fonts a launch spec carries, read into faces by the application's start-up.
#include <variant>

#include "framework/app/launch_description.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_app {

// Each font given to `with_font`, in order; the first that cannot be read fails with `invalid_font`.
std::variant<vesk_text::FaceList, LaunchSpecError> load_launch_fonts(const LaunchSpec& spec);

}  // namespace vesk_app
