#pragma once
// One window's surface frame, produced once per present: the UI frame with the host's overlays,
// the window's scene layers, the content bookkeeping, on the CPU path the retained raster into the
// window's software canvas, then the Runtime View extraction and the present submission.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/paint_images/paint_image_state.h"
#include "framework/app/present/present_error.h"
#include "framework/app/present/present_frame.h"
#include "framework/app/present/present_port.h"
#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/surface_registry.h"
#include "framework/app/product_root/window_text_records.h"
#include "framework/app/scene_layers/scene_layers.h"
#include "framework/app/surface_frame/retained_raster.h"
#include "framework/base/clock.h"
#include "framework/gpu_render/retained_surface.h"
#include "framework/identity/blake3_tree.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_app {

struct SurfaceFrameReport {
  // x0, y0, x1, y1; all zero when nothing changed or on the GPU path.
  PixelDamage damage;
  std::uint64_t frame_sequence = 0;
  std::uint64_t pixel_digest = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t operation_count = 0;
  std::uint32_t nonzero_pixels = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  std::uint8_t status = 1;
  std::uint8_t reset_state = 0;
  std::uint8_t reset_marker = 0;
  std::uint8_t settled = 1;
  std::uint8_t gpu = 0;
  bool operator==(const SurfaceFrameReport&) const = default;
};

// The members of a window's record that frame production owns.
struct SurfaceFrameState {
  std::uint64_t frame_sequence = 0;
  std::uint64_t content_revision = 0;
  std::vector<vesk_ui::PaintOp> frame_ops;
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  std::array<float, 4> background{};
  std::vector<PlacedSceneLayer> placed_layers;
  std::vector<SceneLayer> embedded_layers;
  vesk_paint::software::SoftwareCanvas canvas = vesk_paint::software::SoftwareCanvas::make(1, 1);
  std::optional<RasterKey> raster_key;
  // The operations that produced the canvas pixels, with their pixel bounds once a partial
  // redraw has needed them (none after a full redraw: measuring costs a second text layout).
  vesk_render::RetainedFrame rasterised;
  std::vector<std::uint8_t> previous_pixels;
  // Where the canvas pixels differ from the previous pixels (the last raster's damage).
  PixelDamage raster_damage;
  // Rasters that redrew only their damage, saturating.
  std::uint64_t partial_rasters = 0;
  std::uint32_t nonzero_pixels = 0;
  // The same count unsaturated, kept so that a partial redraw can update it.
  std::uint64_t nonzero_total = 0;
  std::uint64_t pixel_digest = 0;
  // The digest's hash tree, so that a partial redraw hashes only the rows it changed.
  vesk_identity::Blake3Tree pixel_hash;
  PaintImageState paint_images;
  PresentPort port;
  std::optional<SurfaceFrameReport> last_report;
  // The text-input sync the last production decided and carried out.
  TextInputSync text_input_sync;
};

// The Runtime View extraction against the surface's current profile for the frame's epoch: the
// merged, profile-checked graph of the mounted tree or the failure message.
using RuntimeViewExtraction = std::function<std::expected<ViewSurfaceGraph, std::string>(
    ProductRoot& root, const std::optional<SurfaceProfile>& current, std::uint64_t epoch)>;

// The window members production reads and writes besides its own state.
struct SurfaceFrameWindow {
  ProductRoot& root;
  WindowTextField& field;
  // The document selection and its active flag.
  WindowDocumentState& document;
  double scale = 1.0;
  bool clear_background = false;
  const ViewSurface& surface;
  const RuntimeViewExtraction& extract;
  const vesk::Clock& clock;
  // Painted in place of the theme's background when the window's backdrop was refused.
  std::optional<std::array<float, 4>> background;
};

// The window root's background: the background colour role of the UI host's current theme.
std::array<float, 4> ui_host_background(const ProductRoot& root);
// What a frame of the window is cleared to: transparent, the window's own colour, else the root's.
std::array<float, 4> frame_background(const SurfaceFrameWindow& window);

// The scale raised to at least 0.1 (NaN too), as f32.
float frame_scale(double scale);

// round(extent * scale) half away from zero, saturating to u32, at least 1.
std::uint32_t pixel_extent(std::uint32_t extent, float scale);

std::expected<SurfaceFrameReport, PresentError> produce_surface_frame(SurfaceFrameState& state,
                                                                      const SurfaceFrameWindow& window, bool gpu);

// The stored layers with a background computed afresh (transparent only with the clear-background
// flag), for the GPU presenter.
SceneLayerView scene_layer_view(const SurfaceFrameState& state, const SurfaceFrameWindow& window);

}  // namespace vesk_app
