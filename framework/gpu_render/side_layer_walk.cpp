/*
 * Decides which paint ops a side layer draws. One function finds where drawing begins, and the
 * other then tests an op against that index, so both have to be given the same list and the same
 * post_bypass value. State ops pass even before the start, since a clip or blend opened earlier
 * still applies to what follows.
 */
#include "framework/gpu_render/side_layer_walk.h"

#include <variant>
#include <vector>

namespace vesk_render {

namespace {

using vesk_ui::PaintOp;

bool is_marker(const PaintOp& op, bool post_bypass) {
  return post_bypass ? std::holds_alternative<PaintOp::PostBypassPush>(op.value)
                     : std::holds_alternative<PaintOp::EmissivePush>(op.value);
}

bool is_state_op(const PaintOp& op) {
  return std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        return std::is_same_v<T, PaintOp::ClipPush> || std::is_same_v<T, PaintOp::ClipPop> ||
               std::is_same_v<T, PaintOp::ClipPath> || std::is_same_v<T, PaintOp::SoftClipPush> ||
               std::is_same_v<T, PaintOp::SoftClipPop> || std::is_same_v<T, PaintOp::BlendPush> ||
               std::is_same_v<T, PaintOp::BlendPop> || std::is_same_v<T, PaintOp::EmissivePush> ||
               std::is_same_v<T, PaintOp::EmissivePop> || std::is_same_v<T, PaintOp::PostBypassPush> ||
               std::is_same_v<T, PaintOp::PostBypassPop>;
      },
      op.value);
}

bool is_effect_op(const PaintOp& op) {
  return std::holds_alternative<PaintOp::EffectPush>(op.value) || std::holds_alternative<PaintOp::EffectPop>(op.value);
}

}  // namespace

std::optional<std::size_t> side_layer_walk_start(std::span<const PaintOp> ops, bool post_bypass) {
  std::vector<std::size_t> open_effects;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const PaintOp& op = ops[i];
    if (std::holds_alternative<PaintOp::EffectPush>(op.value)) open_effects.push_back(i);
    if (std::holds_alternative<PaintOp::EffectPop>(op.value) && !open_effects.empty()) open_effects.pop_back();
    if (!is_marker(op, post_bypass)) continue;
    // The front is the outermost open effect, so its push is taken along with its pop. With
    // EffectPush at 0, a shape at 1 and EmissivePush at 2 the emissive walk starts at 0; a
    // post-bypass marker at 2 gives 2.
    if (!post_bypass && !open_effects.empty()) return open_effects.front();
    return i;
  }
  return std::nullopt;
}

bool side_layer_takes_op(const PaintOp& op, std::size_t index, std::size_t start, bool post_bypass,
                         bool known_extent) {
  if (vesk_ui::reads_surroundings(op)) return false;
  // The extent is not asked for here, since dropping only one op of a push and pop pair would
  // unbalance the effects.
  if (is_effect_op(op)) return !post_bypass && index >= start;
  return is_state_op(op) || (index >= start && known_extent);
}

}  // namespace vesk_render
