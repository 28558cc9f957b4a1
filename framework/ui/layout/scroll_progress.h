#pragma once
// How far an element has travelled through a scroll range, for scroll-driven motion.
#include "framework/ui/style/motion.h"

namespace vesk_ui {

// Progress in [0, 1] of the range over the element's edges a..b along the scroll axis and the
// viewport's edges c..d. Modes: 0 cover, 1 entry, 2 exit.
float scroll_range_progress(const ViewRange& range, float a, float b, float c, float d);

}  // namespace vesk_ui
