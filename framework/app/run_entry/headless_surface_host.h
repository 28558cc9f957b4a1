#pragma once
// The product root as the headless GPU frame sees it: one surface, "headless", painted with the
// UI host's operation list, and the capture step that writes a requested frame as a PNG file.
#include <expected>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/gpu_render/headless_gpu_frame.h"

namespace vesk_app {

inline constexpr std::string_view kHeadlessSurfaceName = "headless";

class HeadlessSurfaceHost final : public vesk_render::HeadlessHost {
 public:
  explicit HeadlessSurfaceHost(ProductRoot& root) : root_(root) {}

  // One entry, "headless". No paint data while the UI host has no root element, so that frames
  // with nothing to draw make no GPU objects; a capture request comes from the headless state.
  std::vector<vesk_render::SurfaceFrame> surface_frames(const vesk_render::HeadlessGpu& headless) override;
  // Only a surface that was asked for is written: readback, RGBA8 texture, PNG, then the file.
  std::expected<void, vesk_render::HeadlessHostError> capture_surface_frame(
      vesk_render::SurfacePresenter& compositor, const vesk_render::SurfaceFrame& surface) override;

 private:
  ProductRoot& root_;
};

// The RGBA8 rows as a PNG file at `path`; the error carries the failing step's text.
std::expected<void, vesk_render::HeadlessHostError> write_png_file(const std::string& path,
                                                                   vesk_render::HostFramePixels pixels);

}  // namespace vesk_app
