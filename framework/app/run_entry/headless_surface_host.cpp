/*
 * Gives the headless GPU frame its single surface, painted with the UI host's operations, and
 * saves a requested capture as PNG. surface_frames attaches the capture request to the frame, and
 * capture_surface_frame later acts on it by reading the pixels back and passing them to
 * write_png_file. A failing step ends the work and is returned as a HeadlessHostError.
 */
#include "framework/app/run_entry/headless_surface_host.h"

#include <fstream>
#include <string>
#include <utility>

#include "framework/app/product_root/ui_host_state.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/assets/texture/texture.h"

namespace vesk_app {

std::vector<vesk_render::SurfaceFrame> HeadlessSurfaceHost::surface_frames(const vesk_render::HeadlessGpu& headless) {
  vesk_render::SurfaceFrame frame;
  frame.name = std::string(kHeadlessSurfaceName);
  if (root_.ui_host.root_element) {
    if (std::optional<UiFrame> built = UiHost::build_frame(root_.ui_host)) {
      vesk_render::SurfacePaint paint;
      // Only the operation list is kept; the rest of the built frame is dropped.
      paint.ops = std::move(built->ops);
      frame.paint = std::move(paint);
    }
  }
  // Looked up whether or not there is paint, so an empty surface can still carry a capture
  // request.
  if (auto found = headless.capture_requests.find(kHeadlessSurfaceName); found != headless.capture_requests.end()) {
    frame.capture = found->second;
  }
  std::vector<vesk_render::SurfaceFrame> frames;
  frames.push_back(std::move(frame));
  return frames;
}

std::expected<void, vesk_render::HeadlessHostError> HeadlessSurfaceHost::capture_surface_frame(
    vesk_render::SurfacePresenter& compositor, const vesk_render::SurfaceFrame& surface) {
  // No request counts as success, and nothing is read back.
  if (!surface.capture) return {};
  std::expected<vesk_render::HostFramePixels, vesk_render::RenderError> pixels = vesk_render::read_host_frame(compositor);
  if (!pixels) return std::unexpected(render_error_to_host_error(pixels.error()));
  return write_png_file(surface.capture->path, std::move(*pixels));
}

std::expected<void, vesk_render::HeadlessHostError> write_png_file(const std::string& path,
                                                                   vesk_render::HostFramePixels pixels) {
  namespace tex = vesk_assets::texture;
  std::expected<tex::Texture, tex::TextureError> texture =
      tex::Texture::new_rgba8(pixels.width, pixels.height, std::move(pixels.rgba), false);
  if (!texture) return std::unexpected(vesk_render::HeadlessHostError{texture.error().text()});
  std::expected<std::vector<std::uint8_t>, tex::TextureError> png = tex::encode_png(*texture);
  if (!png) return std::unexpected(vesk_render::HeadlessHostError{png.error().text()});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  // Closing flushes the buffered bytes, so the stream is tested only afterwards. That one test
  // covers a failed open, write or flush.
  out.close();
  if (!out) return std::unexpected(vesk_render::HeadlessHostError{"cannot write " + path});
  return {};
}

}  // namespace vesk_app
