#pragma once
// Icons as drawable layers: every entry of an icon's path list parsed into a path, then one fill
// and/or one stroke layer per entry, mapped from the view box onto the icon's square. The software
// canvas, the GPU renderer and the layout paint pass all build icons through here, so an icon
// looks the same everywhere.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/ui/style/effect.h"
#include "framework/ui/style/icon_def.h"

namespace vesk_paint {

struct ParsedIconPath {
  vesk_ui::VectorPath path;
  std::uint32_t mode = vesk_ui::IconPath::kFill;
  float width = 0.0f;
};

// The entry's data as a path with its mode and width, or the parser's message.
std::expected<ParsedIconPath, std::string> parse_icon_path(const vesk_ui::IconPath& entry);

// Nothing when the icon cannot be built (size 0 or below, no paths, an empty view box, an entry
// that does not parse): the canvas then draws its placeholder. An empty list when every entry
// parsed but none makes a layer, which draws nothing.
std::optional<std::vector<vesk_ui::PathDraw>> build_icon_layers(vesk_math::Srgba colour,
                                                                 std::span<const vesk_ui::IconPath> paths,
                                                                 const vesk_ui::ViewBox& view_box, float x, float y,
                                                                 float size);

}  // namespace vesk_paint
