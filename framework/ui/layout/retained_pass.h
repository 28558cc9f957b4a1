#pragma once
// What one layout pass of a retained subtree leaves for the next: its node cache, and the element
// and style each descriptor path was laid out from, so that the next pass over the subtree can
// serve the parts that did not change from it.
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/retained_paths.h"

namespace vesk_ui {

struct RetainedPass {
  LayoutCache cache;
  RetainedPaths by_path;
};

}  // namespace vesk_ui
