#pragma once
// How image_rect and image_tri become UI instances: the image is resolved first, so it is
// resident even when the operation then draws nothing; the cells come from the software painter's
// image layout, so both painters place the same texels in the same pixels.
#include <string_view>

#include "framework/gpu_render/image_atlas.h"
#include "framework/gpu_render/ui_instance.h"
#include "framework/gpu_render/ui_shape_encoding.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// Where an image key lives on the GPU; the renderer's image stores, or a table in tests.
class UiImageResolver {
 public:
  virtual ~UiImageResolver() = default;
  virtual ImagePlacement resolve(std::string_view key) = 0;
};

// The renderer's image stores as the resolver.
class StoresImageResolver final : public UiImageResolver {
 public:
  StoresImageResolver(const vesk_gpu::Device& device, ImageStores& stores) : device_(device), stores_(stores) {}
  ImagePlacement resolve(std::string_view key) override { return resolve_image(device_, stores_, key); }

 private:
  const vesk_gpu::Device& device_;
  ImageStores& stores_;
};

// One K_IMAGE per cell: the quarter-turn code, the clamp bounds and F_NEAREST for nearest sampling.
void draw_image_rect(UiEmission& out, UiImageResolver& images, const vesk_ui::PaintOp::ImageRect& op);
// One K_TRI with F_NEAREST, nothing for a degenerate triangle.
void draw_image_tri(UiEmission& out, UiImageResolver& images, const vesk_ui::PaintOp::ImageTri& op);

}  // namespace vesk_render
