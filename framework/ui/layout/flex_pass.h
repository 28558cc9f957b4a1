#pragma once
// The flex pass: one line of children along an axis, grown, justified and aligned across; and, for
// a row whose style sets `wrap`, the wrap mode that breaks its children into lines.
#include <vector>

#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

// What both modes derive from the container before laying anything out.
struct FlexContent {
  ContainerParams::Flex params;
  float max_width = 0.0f;   // W: the widest the content box may be
  float max_height = 0.0f;  // H
  float min_width = 0.0f;
  float min_height = 0.0f;
  float gap = 0.0f;  // never negative
  std::vector<const Element*> children;  // the flow children in their visual order
};

FlexContent flex_content(const PassRequest& request);

// Runs the mode the parameters ask for.
LayoutNode layout_flex(const PassRequest& request);
LayoutNode layout_wrap(const PassRequest& request, const FlexContent& content);

}  // namespace vesk_ui
