#pragma once
// The UI encoder's clips: the entries of its clip stack, the path clips they name, and the
// analytic form of a rounded-rectangle clip that the fragment stage evaluates without a mask.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/gpu_render/pixel_rect.h"
#include "framework/vector/vector_items.h"

namespace vesk_render {

enum class ClipKind : std::uint64_t { scissor = 0, path = 1, none = 2 };

struct ClipEntry {
  ClipKind kind = ClipKind::scissor;
  std::uint64_t path_index = 0;  // the ClipPathRecord, with kind path
  PixelRect scissor;
  bool operator==(const ClipEntry&) const = default;
};

struct ClipPathRecord {
  bool rasterised = false;
  std::uint64_t rasterised_pass = 0;
  std::int32_t mask_x = 0, mask_y = 0;  // page position minus device position
  // Outermost first. Copies share the paths' elements.
  std::vector<vesk_ui::ClipPath> chain;
  PixelRect bounds;
  bool analytic = false;
  std::uint32_t slot = 0;
  std::uint32_t depth = 0;
};

// Three RGBA32F texels of the clip table: a = the device-to-clip 2 x 2 part by rows; b = its
// translation and the half sizes; e = (radius, parent slot or -1, 0, 0), all in device pixels.
struct AnalyticClipRecord {
  std::array<float, 12> values{};
  bool operator==(const AnalyticClipRecord&) const = default;
};

inline constexpr std::uint32_t kMaxAnalyticSlots = 1024;
inline constexpr std::uint32_t kMaxAnalyticDepth = 8;

// The scale o of a similarity transform (rotation, uniform scale, reflection, translation) with
// finite numbers, or none for any other transform.
std::optional<float> similarity_scale(const vesk_math::Affine2d& transform);
// The analytic record of a rounded rectangle under a similarity of scale o: its centre maps to
// (0, 0), the half sizes and the radius are scaled by o.
AnalyticClipRecord analytic_clip_record(const vesk_math::Affine2d& transform, float scale,
                                        const vesk_ui::RoundedRect& rect, std::int32_t parent_slot);
// The device bounds (x0, y0, x1, y1) of the outline a path draws with its style (a stroke's outline,
// not its centre line) under the transform, following the curves' extrema; none when the outline
// cannot be built or has no finite extent.
std::optional<std::array<double, 4>> outline_device_bounds(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                                           const vesk_math::Affine2d& transform);
// The device bounds (x0, y0, x1, y1) of the clip path under its transform, following the curves'
// extrema; none when the path has no finite extent.
std::optional<std::array<double, 4>> vector_path_bounds(const vesk_ui::ClipPath& clip);

}  // namespace vesk_render
