/*
 * Points a region's weak queue link at `queue` without keeping it alive.
 */
#include "framework/ui/component/region_handle.h"

#include <utility>

namespace vesk_ui {

void attach_region_handle(Region& region, std::shared_ptr<RegionQueue> queue) {
  *region.queue.borrow_mut() = std::move(queue);
}

}  // namespace vesk_ui
