#pragma once
// A headless host for tests and benchmarks whose captures are real PNG files, written with
// libpng's simplified interface, and the reader the tests decode them with.
#include <png.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "framework/gpu_render/headless_gpu_frame.h"

namespace vesk_render_testing {

struct PngPixels {
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline std::expected<void, std::string> write_png(const std::string& path, const PngPixels& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = pixels.width;
  image.height = pixels.height;
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels.rgba.data(), 0, nullptr) == 0) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected("png: " + message);
  }
  return {};
}

inline std::expected<PngPixels, std::string> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::unexpected(std::string(image.message));
  image.format = PNG_FORMAT_RGBA;
  PngPixels pixels{std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image)), image.width, image.height};
  if (png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr) == 0) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected(message);
  }
  return pixels;
}

// The host of a headless run: its surfaces as the caller sets them, each given the capture
// request the run holds for it; a capture reads the frame back and writes it as PNG.
class PngCaptureHost final : public vesk_render::HeadlessHost {
 public:
  std::vector<vesk_render::SurfaceFrame> surfaces;
  std::vector<std::string> captured;  // the surfaces the capture step saw, in order

  std::vector<vesk_render::SurfaceFrame> surface_frames(const vesk_render::HeadlessGpu& headless) override {
    std::vector<vesk_render::SurfaceFrame> frames = surfaces;
    for (vesk_render::SurfaceFrame& frame : frames) {
      if (auto it = headless.capture_requests.find(frame.name); it != headless.capture_requests.end()) {
        frame.capture = it->second;
      }
    }
    return frames;
  }
  std::expected<void, vesk_render::HeadlessHostError> capture_surface_frame(
      vesk_render::SurfacePresenter& compositor, const vesk_render::SurfaceFrame& surface) override {
    captured.push_back(surface.name);
    if (!surface.capture) return {};
    auto frame = vesk_render::read_host_frame(compositor);
    if (!frame) return std::unexpected(render_error_to_host_error(frame.error()));
    auto written = write_png(surface.capture->path, {std::move(frame->rgba), frame->width, frame->height});
    if (!written) return std::unexpected(vesk_render::HeadlessHostError{written.error()});
    return {};
  }
};

}  // namespace vesk_render_testing
