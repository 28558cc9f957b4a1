/*
 * Turns an Xlib window into a WebGPU surface and forwards the surface calls through the function
 * table of the loaded library. `create_xlib` rejects a null result, so the other methods use the
 * handle without checking it. Drawing needs `configure` first, then `current_texture` and
 * `present` for each frame. Creation and capability queries report failure as a string and a frame
 * carries a status, while `configure` and `present` return nothing.
 */
#include "framework/gpu/surface.h"

namespace vesk_gpu {
namespace {

template <class T>
std::vector<T> copied(const T* items, std::size_t count) {
  // A null array gives an empty vector whatever `count` says, which keeps pointer arithmetic off
  // null.
  return items == nullptr ? std::vector<T>() : std::vector<T>(items, items + count);
}

SurfaceStatus status_of(c::WGPUSurfaceGetCurrentTextureStatus status) {
  switch (status) {
    case c::WGPUSurfaceGetCurrentTextureStatus::SuccessOptimal: return SurfaceStatus::success_optimal;
    case c::WGPUSurfaceGetCurrentTextureStatus::SuccessSuboptimal: return SurfaceStatus::success_suboptimal;
    case c::WGPUSurfaceGetCurrentTextureStatus::Timeout: return SurfaceStatus::timeout;
    case c::WGPUSurfaceGetCurrentTextureStatus::Outdated: return SurfaceStatus::outdated;
    case c::WGPUSurfaceGetCurrentTextureStatus::Lost: return SurfaceStatus::lost;
    // A status without a case of its own counts as an error, so an unknown value cannot pass for a
    // usable frame.
    default: return SurfaceStatus::error;
  }
}

}  // namespace

std::expected<Surface, std::string> Surface::create_xlib(const Instance& instance, void* display,
                                                         std::uint64_t window, std::string_view label) {
  if (display == nullptr) return std::unexpected(std::string("gpu: no X display for the surface"));
  c::WGPUSurfaceSourceXlibWindow source{};
  // The tag tells the library which struct the chain pointer leads to. `raw` points into `source`,
  // so both must live until the create call returns.
  source.chain.sType = c::WGPUSType::SurfaceSourceXlibWindow;
  source.display = display;
  source.window = window;
  c::WGPUSurfaceDescriptor raw{};
  raw.nextInChain = &source.chain;
  raw.label = {label.data(), label.size()};
  const InstanceHandle& handle = instance.handle();
  c::WGPUSurface surface = handle.table().instance_create_surface(handle.get(), &raw);
  if (surface == nullptr) return std::unexpected(std::string("gpu: the library made no surface for the X window"));
  return Surface(SurfaceHandle(handle.library(), surface));
}

std::expected<SurfaceCapabilities, std::string> Surface::capabilities(const Adapter& adapter) const {
  c::WGPUSurfaceCapabilities raw{};
  if (handle_.table().surface_get_capabilities(handle_.get(), adapter.handle().get(), &raw) !=
      c::WGPUStatus::Success) {
    return std::unexpected(std::string("gpu: the adapter cannot present to this surface"));
  }
  SurfaceCapabilities capabilities{raw.usages, copied(raw.formats, raw.formatCount),
                                   copied(raw.presentModes, raw.presentModeCount),
                                   copied(raw.alphaModes, raw.alphaModeCount)};
  // The arrays belong to the library: free them only after `copied` has taken their contents.
  handle_.table().surface_capabilities_free_members(raw);
  return capabilities;
}

void Surface::configure(const Device& device, const SurfaceConfiguration& configuration) const {
  c::WGPUSurfaceConfiguration raw{};
  raw.device = device.handle().get();
  raw.format = configuration.format;
  raw.usage = configuration.usage;
  raw.width = configuration.width;
  raw.height = configuration.height;
  raw.alphaMode = configuration.alpha_mode;
  raw.presentMode = configuration.present_mode;
  handle_.table().surface_configure(handle_.get(), &raw);
}

void Surface::unconfigure() const { handle_.table().surface_unconfigure(handle_.get()); }

SurfaceFrame Surface::current_texture() const {
  c::WGPUSurfaceTexture raw{};
  handle_.table().surface_get_current_texture(handle_.get(), &raw);
  SurfaceFrame frame{status_of(raw.status), {}};
  // The texture reference is ours whatever the status.
  TextureHandle texture(handle_.library(), raw.texture);
  if (frame.status == SurfaceStatus::success_optimal || frame.status == SurfaceStatus::success_suboptimal) {
    // On any other status the reference stays in the local handle, which drops it on return, and
    // the frame's texture stays empty.
    frame.texture = std::move(texture);
  }
  return frame;
}

void Surface::present() const { handle_.table().surface_present(handle_.get()); }

}  // namespace vesk_gpu
