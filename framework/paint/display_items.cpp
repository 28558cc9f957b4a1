#include "framework/paint/display_items.h"

namespace vesk_paint {
namespace {

using vesk_ui::PaintOp;

// The old op with only its colour taken from the new one equals the new one, and the colours
// differ: the change is the colour alone.
template <class Kind>
bool only_colour_differs(const Kind& old_op, const Kind& new_op) {
  Kind recoloured = old_op;
  recoloured.color = new_op.color;
  return recoloured == new_op && !(old_op.color == new_op.color);
}

std::optional<DisplayItem> text_patch(std::uint32_t index, const PaintOp::Text& old_op, const PaintOp::Text& new_op) {
  if (old_op.text_motion && new_op.text_motion) {
    PaintOp::Text retimed = old_op;
    retimed.text_motion->time = new_op.text_motion->time;
    if (retimed == new_op && old_op.text_motion->time != new_op.text_motion->time) {
      return DisplayItem{DisplayItem::SetMotionTime{index, new_op.text_motion->time}};
    }
  }
  PaintOp::Text retexted = old_op;
  retexted.text = new_op.text;
  if (retexted == new_op && old_op.text != new_op.text) return DisplayItem{DisplayItem::SetText{index, new_op.text}};
  if (only_colour_differs(old_op, new_op)) return DisplayItem{DisplayItem::SetTextColor{index, new_op.color}};
  return std::nullopt;
}

std::optional<DisplayItem> cheap_patch(std::uint32_t index, const PaintOp& old_op, const PaintOp& new_op) {
  if (const auto* o = std::get_if<PaintOp::FillRect>(&old_op.value)) {
    const auto& n = std::get<PaintOp::FillRect>(new_op.value);
    if (only_colour_differs(*o, n)) return DisplayItem{DisplayItem::SetFillColor{index, n.color}};
  } else if (const auto* o = std::get_if<PaintOp::StrokeRect>(&old_op.value)) {
    const auto& n = std::get<PaintOp::StrokeRect>(new_op.value);
    if (only_colour_differs(*o, n)) return DisplayItem{DisplayItem::SetStrokeColor{index, n.color}};
  } else if (const auto* o = std::get_if<PaintOp::Line>(&old_op.value)) {
    const auto& n = std::get<PaintOp::Line>(new_op.value);
    if (only_colour_differs(*o, n)) return DisplayItem{DisplayItem::SetLineColor{index, n.color}};
  } else if (const auto* o = std::get_if<PaintOp::Icon>(&old_op.value)) {
    const auto& n = std::get<PaintOp::Icon>(new_op.value);
    if (only_colour_differs(*o, n)) return DisplayItem{DisplayItem::SetIconColor{index, n.color}};
  } else if (const auto* o = std::get_if<PaintOp::Text>(&old_op.value)) {
    return text_patch(index, *o, std::get<PaintOp::Text>(new_op.value));
  }
  return std::nullopt;
}

// `paint_op_kind_names` of both lists equal, compared op by op without building the lists.
bool same_kind_names(const std::vector<PaintOp>& previous, const std::vector<PaintOp>& next) {
  if (previous.size() != next.size()) return false;
  for (std::size_t j = 0; j < next.size(); ++j) {
    if (vesk_ui::paint_op_kind_name(previous[j]) != vesk_ui::paint_op_kind_name(next[j])) return false;
  }
  return true;
}

}  // namespace

std::vector<DisplayItem> diff_paint_ops(const std::vector<PaintOp>& previous, const std::vector<PaintOp>& next) {
  // Equal name lists mean equal kinds at every index (and equal blend modes), so the cheap patches
  // below may read both ops as the same kind.
  if (!same_kind_names(previous, next)) {
    return {DisplayItem{DisplayItem::ReplaceAll{next}}};
  }
  std::vector<DisplayItem> items;
  for (std::size_t j = 0; j < next.size(); ++j) {
    if (vesk_ui::ops_equal(previous[j], next[j])) continue;
    const auto index = static_cast<std::uint32_t>(j);
    if (auto patch = cheap_patch(index, previous[j], next[j])) {
      items.push_back(std::move(*patch));
    } else {
      items.push_back(DisplayItem{DisplayItem::ReplaceOp{index, op_bounds(previous[j]), next[j].clone()}});
    }
  }
  return items;
}

}  // namespace vesk_paint
