#pragma once
// Component authoring: the host element a view writes around a Component (or a region) lends its
// attributes to the element the Component returned. The root keeps what it set itself; the host
// fills in the rest, and its style entries override the root's.
#include "framework/ui/element/element.h"

namespace vesk_ui {

// Runs once per expansion, right after setup or a region's content function.
void apply_authoring(const HostAttributes& host, Element& root);

}  // namespace vesk_ui
