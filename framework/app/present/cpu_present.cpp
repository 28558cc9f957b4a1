/*
 * Puts an RGBA8 frame on a CPU software surface, keeping a converted copy of the pixels in the
 * presenter's `words` between presents. A present first settles the surface's size, then decides
 * whether the whole frame or only its damage must be converted, and last shows the words and
 * records the frame's sequence. That recorded sequence is what permits a partial update: resizing,
 * exposure and a present without a change all clear it, and the next frame then goes whole.
 */
#include "framework/app/present/cpu_present.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "framework/base/fatal.h"

namespace vesk_app {
namespace {

// The product, held at the largest value instead of wrapping, so that a huge frame cannot match a
// small buffer by overflow: (2^32 - 1) * (2^32 - 1) * 4 gives the maximum. The zero tests keep the
// divisions defined.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  if (a != 0 && b > max / a) return max;
  const std::uint64_t ab = a * b;
  if (ab != 0 && c > max / ab) return max;
  return ab * c;
}

// The pixel's own alpha byte is dropped. Bytes 0x12, 0x34, 0x56 with alpha_bits 0xFF000000 give
// 0xFF123456.
std::uint32_t word_of(const std::uint8_t* pixel, std::uint32_t alpha_bits) {
  return alpha_bits | (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | std::uint32_t{pixel[2]};
}

// The damage cut to the surface.
SurfaceArea surface_area(const PixelDamage& damage, std::uint32_t width, std::uint32_t height) {
  const auto cut = [](std::int32_t v, std::uint32_t limit) {
    // Clamped in 64 bits because the limit may exceed what int32 holds. On a width of 800, -3
    // becomes 0 and 900 becomes 800, so damage wholly outside collapses to an empty area.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, limit));
  };
  return {cut(damage.x0, width), cut(damage.y0, height), cut(damage.x1, width), cut(damage.y1, height)};
}

// The area's pixels of an RGBA8 frame of the surface's width into its words.
void copy_area_words(std::span<const std::uint8_t> rgba, std::span<std::uint32_t> words, std::uint32_t width,
                     const SurfaceArea& area, std::uint32_t alpha_bits) {
  for (std::uint32_t y = area.y0; y < area.y1; ++y) {
    // The same index serves the frame and the words, which holds only while both have the same
    // width; the caller takes this path only then.
    const std::size_t row = std::size_t{y} * width;
    for (std::uint32_t x = area.x0; x < area.x1; ++x) words[row + x] = word_of(rgba.data() + (row + x) * 4, alpha_bits);
  }
}

}  // namespace

SceneError cpu_presenter_scene_error() {
  return scene_error::NeedsGpu{fmt::format(
      "the `{}` presenter draws on the CPU (a 2D canvas or a software raster) and cannot draw a region "
      "SceneView; present this window on the GPU (a build with the GPU presenter and a working Vulkan "
      "driver), or use SceneView::image(), which shows a placeholder on this host",
      kCpuPresenterName)};
}

std::expected<void, PresentError> scale_frame_into(std::span<const std::uint8_t> rgba, std::uint32_t frame_width,
                                                   std::uint32_t frame_height, std::span<std::uint32_t> words,
                                                   std::uint32_t surface_width, std::uint32_t surface_height,
                                                   std::uint32_t alpha_bits) {
  if (frame_width == 0 || frame_height == 0) return std::unexpected(present_error::ZeroSize{"Vesk Paint frame"});
  const std::uint64_t expected_bytes = saturating_product(frame_width, frame_height, 4);
  if (rgba.size() != expected_bytes) return std::unexpected(present_error::RgbaLength{rgba.size(), expected_bytes});
  const std::uint64_t expected_words = saturating_product(surface_width, surface_height, 1);
  if (words.size() != expected_words) return std::unexpected(present_error::RgbaLength{words.size(), expected_words});
  for (std::uint32_t y = 0; y < surface_height; ++y) {
    // Widened before multiplying so the product cannot overflow. With 4 frame rows on 8 surface
    // rows, row 5 reads 5 * 4 / 8 = 2. As y stays below surface_height, the result stays below
    // frame_height.
    const auto source_y = static_cast<std::uint32_t>(std::uint64_t{y} * frame_height / surface_height);
    const std::uint8_t* source_row = rgba.data() + std::size_t{source_y} * frame_width * 4;
    std::uint32_t* row = words.data() + std::size_t{y} * surface_width;
    if (surface_width == frame_width) {
      for (std::uint32_t x = 0; x < surface_width; ++x) row[x] = word_of(source_row + std::size_t{x} * 4, alpha_bits);
      continue;
    }
    for (std::uint32_t x = 0; x < surface_width; ++x) {
      const auto source_x = static_cast<std::size_t>(std::uint64_t{x} * frame_width / surface_width);
      row[x] = word_of(source_row + source_x * 4, alpha_bits);
    }
  }
  return {};
}

std::expected<PresentOutcome, PresentError> present_cpu_frame(PresenterSlot& slot, const WindowGeometry& geometry,
                                                              std::span<const std::uint8_t> rgba,
                                                              std::uint32_t frame_width, std::uint32_t frame_height,
                                                              bool shows_scene_views,
                                                              std::optional<CpuFrameChange> change) {
  std::shared_ptr<CpuPresenter> presenter;
  bool sized = false;
  if (auto* unsized = std::get_if<CpuPresenterUnsized>(&slot)) {
    presenter = unsized->presenter;
  } else if (auto* was_sized = std::get_if<CpuPresenterSized>(&slot)) {
    presenter = was_sized->presenter;
    sized = true;
  }
  if (!presenter) vesk::fatal("a CPU present needs a CPU presenter in the window's slot");
  if (shows_scene_views) return std::unexpected(present_error::Scene{cpu_presenter_scene_error()});
  if (geometry.width_px == 0 || geometry.height_px == 0) return PresentOutcome::zero_size;
  // Damage is relative to the frame just before it, so with 7 shown, 8 may go in part but 9 must
  // go whole.
  bool whole = !change || !presenter->shown_sequence ||
               change->sequence != *presenter->shown_sequence + 1;
  if (!sized || geometry.width_px != presenter->width || geometry.height_px != presenter->height) {
    // Cleared before the resize is tried, and the size is noted only after it succeeds, so a
    // failed resize is tried again at the next present.
    presenter->shown_sequence.reset();
    auto resized = presenter->surface->resize(geometry.width_px, geometry.height_px);
    if (!resized) return std::unexpected(present_error::Software{std::move(resized.error()), "resize"});
    presenter->width = geometry.width_px;
    presenter->height = geometry.height_px;
    // This destroys the slot's former alternative; the local shared_ptr keeps the presenter alive.
    if (!sized) slot = CpuPresenterSized{presenter};
    whole = true;
  }
  std::vector<std::uint32_t>& words = presenter->words;
  const std::size_t word_count = std::size_t{presenter->width} * presenter->height;
  // A frame scaled onto the surface moves every pixel it maps, so only a frame at the surface's
  // size is converted in part.
  if (words.size() != word_count || frame_width != presenter->width || frame_height != presenter->height) {
    whole = true;
  }
  // Starts out as success, so a frame with empty damage touches no pixel and still counts as
  // presented.
  std::expected<void, std::string> shown;
  if (whole) {
    words.assign(word_count, 0);
    auto scaled = scale_frame_into(rgba, frame_width, frame_height, words, presenter->width, presenter->height,
                                   presenter->surface->alpha_bits());
    if (!scaled) return std::unexpected(std::move(scaled.error()));
    shown = presenter->surface->show(words);
  } else {
    const std::uint64_t expected_bytes = saturating_product(frame_width, frame_height, 4);
    // copy_area_words checks no sizes, so the frame's length has to be proved here before it is
    // read.
    if (rgba.size() != expected_bytes) return std::unexpected(present_error::RgbaLength{rgba.size(), expected_bytes});
    const SurfaceArea area = surface_area(change->damage, presenter->width, presenter->height);
    if (!area.empty()) {
      copy_area_words(rgba, words, presenter->width, area, presenter->surface->alpha_bits());
      shown = presenter->surface->show_area(words, area);
    }
  }
  // A failed show leaves shown_sequence as it was: with 7 shown and 8 failed, frame 9 is not the
  // successor and goes whole.
  if (!shown) return std::unexpected(present_error::Software{std::move(shown.error()), present_error::kSurfacePresentOperation});
  if (change) {
    presenter->shown_sequence = change->sequence;
  } else {
    // Without a sequence the next frame cannot prove that it follows this one.
    presenter->shown_sequence.reset();
  }
  if (presenter->presented_frames != std::numeric_limits<std::uint64_t>::max()) ++presenter->presented_frames;
  return PresentOutcome::presented;
}

void note_cpu_surface_exposed(PresenterSlot& slot) {
  // An unsized presenter needs nothing here, since its first present is whole anyway.
  if (auto* sized = std::get_if<CpuPresenterSized>(&slot); sized != nullptr && sized->presenter) {
    sized->presenter->shown_sequence.reset();
  }
}

}  // namespace vesk_app
