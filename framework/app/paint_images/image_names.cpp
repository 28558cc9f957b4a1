/*
 * Gathers the image names a list of paint operations refers to, going into both sides of
 * transitions, and reduces an asset reference to its path below the assets folder. The collected
 * names are views, so the text behind them must stay alive as long as the result is used.
 */
#include "framework/app/paint_images/image_names.h"

namespace vesk_app {
namespace {

// Names come in the order of the operations with repeats kept; a transition gives its mask, then
// outgoing, then incoming names.
void walk(std::span<const vesk_ui::PaintOp> ops, bool skip_scenes, std::vector<std::string_view>& names) {
  const auto add = [&](std::string_view name) {
    if (!(skip_scenes && name.starts_with("scene:"))) names.push_back(name);
  };
  for (const vesk_ui::PaintOp& op : ops) {
    if (const auto* rect = std::get_if<vesk_ui::PaintOp::ImageRect>(&op.value)) {
      add(rect->src);
    } else if (const auto* tri = std::get_if<vesk_ui::PaintOp::ImageTri>(&op.value)) {
      add(tri->src);
    } else if (const auto* transition = std::get_if<vesk_ui::PaintOp::Transition>(&op.value)) {
      if (!transition->transition) continue;
      if (const auto* mask = std::get_if<vesk_ui::TransitionMode::MaskWipe>(&transition->transition->mode.value)) {
        add(mask->mask);
      }
      walk(transition->transition->outgoing, skip_scenes, names);
      walk(transition->transition->incoming, skip_scenes, names);
    }
  }
}

}  // namespace

std::vector<std::string_view> collect_image_names(std::span<const vesk_ui::PaintOp> ops) {
  std::vector<std::string_view> names;
  walk(ops, false, names);
  return names;
}

std::vector<std::string_view> referenced_image_names(std::span<const vesk_ui::PaintOp> ops) {
  std::vector<std::string_view> names;
  walk(ops, true, names);
  return names;
}

std::string_view asset_relative_name(std::string_view reference) {
  while (reference.starts_with("./")) reference.remove_prefix(2);
  while (reference.starts_with("/")) reference.remove_prefix(1);
  // Taken off once, after the leading ./ and / are gone: .//assets/a.png becomes /assets/a.png,
  // then assets/a.png, then a.png.
  if (reference.starts_with("assets/")) reference.remove_prefix(7);
  return reference;
}

}  // namespace vesk_app
