#pragma once
// One retained UI surface brought up to date: the damage of the new op list against the remembered
// one (ui_damage.h), then only the ops that touch the damage encoded again and drawn into the
// retained target, whose other pixels keep last frame's image. An unchanged list draws nothing
// and records nothing on the GPU.
//
// The encoder's backdrop downsample factor is the renderer's `ui_render_mode` (1 or 2): the
// renderer has no other factor of that kind. It is also why the effect capture never drops its
// margins in mode 2: the blur then reads a downsampled region, which reaches further than the
// full-resolution fit test measures.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/retained_surface.h"
#include "framework/gpu_render/ui_frame_execute.h"
#include "framework/gpu_render/ui_text_encoding.h"
#include "framework/render/error.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// What one surface is asked to show.
struct UiFrameInput {
  std::span<const vesk_ui::PaintOp> ops;  // at `scale`
  std::array<float, 4> clear_color{};     // straight RGBA
  std::uint32_t width = 1, height = 1;
  float scale = 1.0f;
};

// The root surface's last frame, for the statistics record.
struct UiDamageStats {
  std::uint64_t op_count = 0;
  // Of the last redraw: the bounding box of its rectangles (x, y, width, height), their number and
  // their summed area.
  std::int32_t box_x = 0, box_y = 0, box_width = 0, box_height = 0;
  std::uint64_t rect_count = 0;
  std::int64_t area = 0;
};

// The renderer's parts a surface diff reads and writes.
struct UiSurfaceRenderer {
  UiFrameRenderer frame;  // its nested-target hook is set per surface
  UiTextContext* text = nullptr;  // none: text draws nothing and has no extent
  std::uint64_t font_fingerprint = 0;
  std::uint8_t ui_render_mode = 1;
  bool post_bypass_active = false;  // the post-bypass side layer draws those sections itself
  RetainedSurfaces& surfaces;
  bool& root_changed;
  UiDamageStats& damage_stats;
  UiFrameStats& frame_stats;
};

enum class UiDiffResult : std::uint8_t { unchanged, partial, full };

// The parent key, "/", the transition's name, "/", then "out" (side 0) or "in" (side 1).
std::string nested_surface_key(std::string_view parent, std::string_view name, std::uint32_t side);

// The retained target of a transition side below `parent`, when it has been drawn.
std::optional<vesk_gpu::TextureViewHandle> find_nested_surface_target(const RetainedSurfaces& surfaces,
                                                                      std::string_view parent,
                                                                      std::string_view name, std::uint32_t side);

// Fails only with the frame execution's error; the record is then left out, so the next frame
// redraws the whole surface.
std::expected<UiDiffResult, RenderError> ui_damage_diff(UiSurfaceRenderer& renderer,
                                                        vesk_gpu::CommandEncoder& encoder, std::string_view key,
                                                        RetainedSurface& surface, const UiFrameInput& input);

}  // namespace vesk_render
