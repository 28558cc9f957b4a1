#pragma once
// The patch list that turns the previous frame's op list into the new one, so a consumer holding
// the old list can follow colour, text and glyph-motion-time changes, the common per-frame changes
// of an animated interface, without taking the whole list again.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/paint/paint_op_bounds.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_paint {

struct DisplayItem {
  struct SetMotionTime {
    std::uint32_t index = 0;
    float time = 0.0f;  // the new time of the text op's glyph motion
    bool operator==(const SetMotionTime&) const = default;
  };
  struct ReplaceAll {
    std::vector<vesk_ui::PaintOp> ops;
    bool operator==(const ReplaceAll&) const = default;
  };
  struct ReplaceOp {
    std::uint32_t index = 0;
    std::optional<OpBounds> old_bounds;  // where the replaced op drew
    vesk_ui::PaintOp op;
    bool operator==(const ReplaceOp&) const = default;
  };
  struct SetText {
    std::uint32_t index = 0;
    std::string text;
    bool operator==(const SetText&) const = default;
  };
  struct SetFillColor {
    std::uint32_t index = 0;
    vesk_ui::Srgba color;
    bool operator==(const SetFillColor&) const = default;
  };
  struct SetStrokeColor {
    std::uint32_t index = 0;
    vesk_ui::Srgba color;
    bool operator==(const SetStrokeColor&) const = default;
  };
  struct SetTextColor {
    std::uint32_t index = 0;
    vesk_ui::Srgba color;
    bool operator==(const SetTextColor&) const = default;
  };
  struct SetIconColor {
    std::uint32_t index = 0;
    vesk_ui::Srgba color;
    bool operator==(const SetIconColor&) const = default;
  };
  struct SetLineColor {
    std::uint32_t index = 0;
    vesk_ui::Srgba color;
    bool operator==(const SetLineColor&) const = default;
  };
  std::variant<SetMotionTime, ReplaceAll, ReplaceOp, SetText, SetFillColor, SetStrokeColor, SetTextColor, SetIconColor,
               SetLineColor>
      value;
  bool operator==(const DisplayItem&) const = default;
};

// One ReplaceAll with a copy of `next` when the kind names differ anywhere (or the lengths do);
// otherwise, in index order, one item per unequal pair: the first cheap patch that captures the whole
// change, else ReplaceOp with the old op's bounds.
std::vector<DisplayItem> diff_paint_ops(const std::vector<vesk_ui::PaintOp>& previous,
                                        const std::vector<vesk_ui::PaintOp>& next);

}  // namespace vesk_paint
