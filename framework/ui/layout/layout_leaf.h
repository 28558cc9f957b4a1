#pragma once
// The leaf layouts: every kind that no generic pass serves. Text-bearing controls size themselves
// from their label through the pass's width cache, icons, images and spacers from their style, a
// custom widget from its own measure, a scroller stacks its children in its viewport, and the
// table, definition, option and details kinds run the container routine with parameters of their
// own.
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// Default metrics, in points.
inline constexpr float kHeadingDefaultSize = 24.0f;
inline constexpr float kButtonDefaultSize = 15.0f;
inline constexpr float kButtonExtraWidth = 8.0f;
inline constexpr float kControlMinHeight = 44.0f;
inline constexpr float kIconButtonDefaultSize = 13.0f;
inline constexpr float kIconButtonIcon = 22.0f;
inline constexpr float kIconButtonSlot = 28.0f;
inline constexpr float kIconButtonLineFactor = 1.15f;
inline constexpr float kLinkDefaultSize = 16.0f;
inline constexpr float kLinkMinHeight = 24.0f;
inline constexpr float kIconDefaultSize = 20.0f;
inline constexpr float kIconMinSize = 8.0f;
inline constexpr float kImageDefaultWidth = 320.0f;
inline constexpr float kImageDefaultHeight = 180.0f;
inline constexpr float kScrollChildMaxHeight = 100000.0f;
inline constexpr std::uint32_t kOptionMaxLines = 8;

LayoutNode layout_leaf(const PassRequest& request);

}  // namespace vesk_ui
