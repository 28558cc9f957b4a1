#pragma once
// A window surface: made from an Xlib display and window, passed as plain values so that this
// component links no desktop library.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"

namespace vesk_gpu {

struct SurfaceCapabilities {
  c::WGPUFlags usages = 0;
  std::vector<c::WGPUTextureFormat> formats;
  std::vector<c::WGPUPresentMode> present_modes;
  std::vector<c::WGPUCompositeAlphaMode> alpha_modes;
};

struct SurfaceConfiguration {
  c::WGPUTextureFormat format = c::WGPUTextureFormat::RGBA8Unorm;
  c::WGPUFlags usage = c::texture_usage::RenderAttachment;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  c::WGPUCompositeAlphaMode alpha_mode = c::WGPUCompositeAlphaMode::Auto;
  c::WGPUPresentMode present_mode = c::WGPUPresentMode::Fifo;
};

enum class SurfaceStatus { success_optimal, success_suboptimal, timeout, outdated, lost, error };

struct SurfaceFrame {
  SurfaceStatus status = SurfaceStatus::error;
  TextureHandle texture;  // empty unless the status is a success
};

class Surface {
 public:
  // `display` is the Xlib Display*, `window` its Window id.
  static std::expected<Surface, std::string> create_xlib(const Instance& instance, void* display,
                                                         std::uint64_t window, std::string_view label);
  std::expected<SurfaceCapabilities, std::string> capabilities(const Adapter& adapter) const;
  void configure(const Device& device, const SurfaceConfiguration& configuration) const;
  void unconfigure() const;
  SurfaceFrame current_texture() const;
  // Failures reach the device's error scopes and uncaptured handler.
  void present() const;

 private:
  explicit Surface(SurfaceHandle handle) : handle_(std::move(handle)) {}
  SurfaceHandle handle_;
};

}  // namespace vesk_gpu
