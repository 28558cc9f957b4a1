#pragma once
// What a window's UI host hands its renderer besides the paint of each frame: the environment
// block every host frame carries when the window has one (the frame's post-processing settings,
// which decide whether the renderer builds its post stack), and the fonts the host shares with the
// renderer. The product root holds the window's; building the UI host copies them in.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/gpu_render/host_frame.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_app {

using RenderEnvironment = vesk_render::PostBlock;

// One font shared with the renderer: a size, the font file's bytes (shared, so a copy of the
// handle never copies the file), the face's id and its index in the file.
struct SharedFontHandle {
  float size = 0.0F;
  vesk_text::FontBytes data;
  std::uint64_t face_id = 0;
  std::uint32_t face_index = 0;
};

using SharedFontHandles = std::vector<SharedFontHandle>;

}  // namespace vesk_app
