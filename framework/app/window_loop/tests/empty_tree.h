#pragma once
// An empty tree that counts as mounted: enough for a window's records to be routed and its frames
// to be produced and presented (the background only, unchanged from frame to frame).
#include "framework/app/product_root/ui_host.h"
#include "framework/ui/element/element.h"

namespace vesk_app::loop_testing {

inline void mount_empty_tree(ProductRoot& root) {
  root.mounted = true;
  ui_host_ensure_built(root);
  UiHost::set_root_element(root.ui_host, vesk_ui::element_with_children({}));
}

}  // namespace vesk_app::loop_testing
