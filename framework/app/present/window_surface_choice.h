#pragma once
// The choices a GPU presenter makes when it configures its window surface: format, present mode
// and alpha mode, each from what the surface reports. Its size is the host frame's
// (`vesk_render::host_frame_size`).
#include <cstdint>
#include <optional>
#include <span>

#include "framework/app/shell/shell.h"
#include "framework/gpu/texture_format.h"
#include "framework/gpu/webgpu_c.h"

namespace vesk_app {

// The modes a presenter may ask for. The two automatic ones are the abstraction's own: no surface
// reports them, so they are chosen only when the surface reports no mode at all.
enum class PresentModeChoice : std::uint8_t { fifo, fifo_relaxed, immediate, mailbox, auto_vsync, auto_no_vsync };

// The first sRGB format of the list, else its first; none for an empty list.
std::optional<vesk_gpu::c::WGPUTextureFormat> choose_surface_format(
    std::span<const vesk_gpu::c::WGPUTextureFormat> formats);

// Our format of a code the surface reported; none for a code we have no name for.
std::optional<vesk_gpu::TextureFormat> texture_format_of(vesk_gpu::c::WGPUTextureFormat format);

// With the flag set: FIFO, relaxed FIFO, immediate in that order of preference; clear: the
// automatic modes. A surface that supports none of them gives its first mode; one that reports
// no modes, automatic with vsync.
PresentModeChoice choose_present_mode(bool vsync_preferred, std::span<const vesk_gpu::c::WGPUPresentMode> modes);
// The mode configured: automatic with vsync is FIFO, automatic without it immediate.
vesk_gpu::c::WGPUPresentMode configured_present_mode(PresentModeChoice choice);

// Premultiplied when supported, else the first mode; premultiplied when none is reported.
vesk_gpu::c::WGPUCompositeAlphaMode choose_alpha_mode(std::span<const vesk_gpu::c::WGPUCompositeAlphaMode> modes);


}  // namespace vesk_app
