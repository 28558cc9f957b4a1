#pragma once
// Taking a product root's UI down at the end of a run, while its window still exists.
#include <string>
#include <vector>

#include "framework/app/product_root/product_root.h"

namespace vesk_app {

// Releases the mounted tree's element hooks (depth first, children from last to first), clears
// the root element, drops the regions with their pending updates, disposes the Owners the root
// registered (newest first) and then its extra Owner, drains the region queue and drops the cached
// layout. Returns the root's collected strings; a second call returns an empty list.
std::vector<std::string> shutdown_product_root(ProductRoot& root);

}  // namespace vesk_app
