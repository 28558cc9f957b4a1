#pragma once
// Attaching a region to the host's queue of dirty regions.
#include <memory>

#include "framework/ui/component/regions.h"

namespace vesk_ui {

// The region's queue link now names `queue` (the old link is released). Nothing is posted: a
// region that turned dirty before it had a queue stays marked and is not queued now; it queues
// on its next change once the host has cleared its flag. Re-entering the link while it is
// borrowed stops the program.
void attach_region_handle(Region& region, std::shared_ptr<RegionQueue> queue);

}  // namespace vesk_ui
