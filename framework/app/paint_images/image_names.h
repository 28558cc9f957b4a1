#pragma once
// The image names a paint-op list references, and the lookup name of an asset path.
#include <span>
#include <string_view>
#include <vector>

#include "framework/ui/paint/paint_op.h"

namespace vesk_app {

// In op order, not deduplicated, borrowed from the list: image_rect and image_tri sources, and a
// transition's mask image followed by the names of its outgoing, then its incoming list.
std::vector<std::string_view> collect_image_names(std::span<const vesk_ui::PaintOp> ops);
// The same walk without the names of the scene layers ("scene:..."), which are never loaded.
std::vector<std::string_view> referenced_image_names(std::span<const vesk_ui::PaintOp> ops);

// Leading "./" (repeatedly) and "/" removed, then one "assets/" prefix: a sub-slice of the input.
std::string_view asset_relative_name(std::string_view reference);

}  // namespace vesk_app
