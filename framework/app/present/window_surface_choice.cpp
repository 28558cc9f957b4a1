/*
 * Picks a window surface's format, present mode and alpha mode from the lists the surface reports.
 * Each choice looks for a preferred value first, then falls back on the list's own order, and has
 * an answer for an empty list. The present mode takes two steps, a choice and then the mode to
 * configure, so there can be automatic choices that match no reported mode.
 */
#include "framework/app/present/window_surface_choice.h"

#include <algorithm>

#include "framework/gpu/texture_format.h"

namespace vesk_app {
namespace {

using vesk_gpu::c::WGPUCompositeAlphaMode;
using vesk_gpu::c::WGPUPresentMode;
using vesk_gpu::c::WGPUTextureFormat;

bool is_srgb_format(WGPUTextureFormat format) {
  // A code without a counterpart of ours counts as not sRGB, so it can be chosen only as the first
  // entry of a list without sRGB formats.
  const auto ours = texture_format_of(format);
  return ours && vesk_gpu::is_srgb(*ours);
}

std::optional<PresentModeChoice> choice_of(WGPUPresentMode mode) {
  switch (mode) {
    case WGPUPresentMode::Fifo: return PresentModeChoice::fifo;
    case WGPUPresentMode::FifoRelaxed: return PresentModeChoice::fifo_relaxed;
    case WGPUPresentMode::Immediate: return PresentModeChoice::immediate;
    case WGPUPresentMode::Mailbox: return PresentModeChoice::mailbox;
    default: return std::nullopt;
  }
}

}  // namespace

// Every format of ours is tried against the code, ASTC with each block and channel.
std::optional<vesk_gpu::TextureFormat> texture_format_of(WGPUTextureFormat format) {
  using vesk_gpu::FormatKind;
  // Relies on the kinds being numbered without gaps; one numbered after `astc` would not be tried.
  // ASTC itself also needs a block and a channel, so it has its own loop.
  for (auto kind = static_cast<std::uint8_t>(FormatKind::r8_unorm); kind < static_cast<std::uint8_t>(FormatKind::astc);
       ++kind) {
    const vesk_gpu::TextureFormat ours{static_cast<FormatKind>(kind)};
    if (vesk_gpu::to_c(ours) == format) return ours;
  }
  for (auto block = static_cast<std::uint8_t>(vesk_gpu::AstcBlock::b4x4);
       block <= static_cast<std::uint8_t>(vesk_gpu::AstcBlock::b12x12); ++block) {
    for (const auto channel : {vesk_gpu::AstcChannel::unorm, vesk_gpu::AstcChannel::unorm_srgb}) {
      const auto ours = vesk_gpu::TextureFormat::astc_format(static_cast<vesk_gpu::AstcBlock>(block), channel);
      if (vesk_gpu::to_c(ours) == format) return ours;
    }
  }
  return std::nullopt;
}

std::optional<WGPUTextureFormat> choose_surface_format(std::span<const WGPUTextureFormat> formats) {
  if (formats.empty()) return std::nullopt;
  const auto srgb = std::ranges::find_if(formats, is_srgb_format);
  return srgb != formats.end() ? *srgb : formats.front();
}

PresentModeChoice choose_present_mode(bool vsync_preferred, std::span<const WGPUPresentMode> modes) {
  constexpr PresentModeChoice vsync_list[] = {PresentModeChoice::fifo, PresentModeChoice::fifo_relaxed,
                                              PresentModeChoice::immediate};
  constexpr PresentModeChoice automatic_list[] = {PresentModeChoice::auto_vsync, PresentModeChoice::auto_no_vsync};
  const std::span<const PresentModeChoice> preferred =
      vsync_preferred ? std::span<const PresentModeChoice>(vsync_list) : std::span<const PresentModeChoice>(automatic_list);
  // Our preferences are the outer loop, so their order wins over the surface's: with vsync,
  // Mailbox then Immediate gives immediate. `choice_of` never returns an automatic choice, so
  // without vsync nothing matches and the next loop decides.
  for (const PresentModeChoice wanted : preferred) {
    for (const WGPUPresentMode mode : modes) {
      if (choice_of(mode) == wanted) return wanted;
    }
  }
  // Modes without a choice of ours are skipped; if none is known, the result is the same as for an
  // empty list.
  for (const WGPUPresentMode mode : modes) {
    if (const auto known = choice_of(mode)) return *known;
  }
  return PresentModeChoice::auto_vsync;
}

WGPUPresentMode configured_present_mode(PresentModeChoice choice) {
  switch (choice) {
    case PresentModeChoice::fifo_relaxed: return WGPUPresentMode::FifoRelaxed;
    case PresentModeChoice::immediate:
    case PresentModeChoice::auto_no_vsync: return WGPUPresentMode::Immediate;
    case PresentModeChoice::mailbox: return WGPUPresentMode::Mailbox;
    case PresentModeChoice::fifo:
    case PresentModeChoice::auto_vsync: return WGPUPresentMode::Fifo;
  }
  return WGPUPresentMode::Fifo;
}

WGPUCompositeAlphaMode choose_alpha_mode(std::span<const WGPUCompositeAlphaMode> modes) {
  // The test for an empty list also guards `front()` below, which is undefined on an empty span.
  if (modes.empty() || std::ranges::find(modes, WGPUCompositeAlphaMode::Premultiplied) != modes.end()) {
    return WGPUCompositeAlphaMode::Premultiplied;
  }
  return modes.front();
}

}  // namespace vesk_app
