#pragma once
// Which ops of a frame a side layer draws. A side layer replays the root list from its start: the
// first emissive_push (or post_bypass_push) marker, and for the emissive layer the outermost
// effect_push still open around that marker, so an effect group's effect applies to the light
// drawn inside it. Ops that only set state (clips, blend modes, the section markers) are taken
// wherever they stand so the layer's state matches the root's at the start; drawing ops only from
// the start on. Backdrop blurs, tilt-shifts and transitions read or show the root surface and
// never reach a side layer; the post-bypass layer takes no effect ops either.
#include <cstddef>
#include <optional>
#include <span>

#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// The index the layer's walk starts at; none when the list has no marker for the layer.
std::optional<std::size_t> side_layer_walk_start(std::span<const vesk_ui::PaintOp> ops, bool post_bypass);

// Whether the op at `index` goes into the layer whose walk starts at `start`; a drawing op whose
// extent cannot be known (`known_extent` false) is left out, since the layer has no damage to
// bound it with.
bool side_layer_takes_op(const vesk_ui::PaintOp& op, std::size_t index, std::size_t start, bool post_bypass,
                         bool known_extent);

}  // namespace vesk_render
