#pragma once
// The CPU presenter's side of a window present: the software canvas's RGBA8 frame scaled nearest
// neighbour onto the software surface's pixels and shown there.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "framework/app/present/present_error.h"
#include "framework/app/present/window_presenters.h"
#include "framework/app/surface_frame/retained_raster.h"

namespace vesk_app {

// What a successful present reports; 5 and above means the frame reached the screen.
enum class PresentOutcome : std::uint8_t {
  occluded = 0,
  timeout = 1,
  outdated = 2,
  lost = 3,
  zero_size = 4,
  presented = 5,
};

// The RGBA8 frame of frame_width x frame_height into `words` (surface_width x surface_height):
// destination row y takes source row y * frame_height / surface_height, columns likewise, each
// pixel the word 0xRRGGBB with `alpha_bits` or'ed in. The frame and buffer sizes are checked
// first, with the present errors a mismatch gives.
std::expected<void, PresentError> scale_frame_into(std::span<const std::uint8_t> rgba, std::uint32_t frame_width,
                                                   std::uint32_t frame_height, std::span<std::uint32_t> words,
                                                   std::uint32_t surface_width, std::uint32_t surface_height,
                                                   std::uint32_t alpha_bits);

// The CPU path of a present, after the surface frame was produced: a window that shows scene
// views fails (this presenter cannot draw them), a window without area gives zero_size, the
// surface takes the window's physical size when it changed (the slot becomes sized), and the
// frame is shown. `slot` holds a CPU presenter.
//
// The surface is given only what changed when it can be: when the frame is the successor of the
// one it shows (`change.sequence` one past it), at the surface's own size, and the window kept
// its pixels, only `change.damage` is converted and put; otherwise (and without a change) the
// whole frame is.
struct CpuFrameChange {
  std::uint64_t sequence = 0;
  PixelDamage damage;  // where the frame differs from the one before it
};
std::expected<PresentOutcome, PresentError> present_cpu_frame(PresenterSlot& slot, const WindowGeometry& geometry,
                                                              std::span<const std::uint8_t> rgba,
                                                              std::uint32_t frame_width, std::uint32_t frame_height,
                                                              bool shows_scene_views,
                                                              std::optional<CpuFrameChange> change = std::nullopt);

// The window lost the pixels it showed: a CPU presenter in the slot puts its next frame whole.
void note_cpu_surface_exposed(PresenterSlot& slot);

// The scene error of a window that shows scene views on the CPU presenter.
SceneError cpu_presenter_scene_error();

}  // namespace vesk_app
