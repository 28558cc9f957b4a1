#pragma once
// The capability entries a run hands to its view surface, fixed once here so that the headless run,
// every window and the tests name the same ids and digests.
#include "framework/app/view_surface/surface_identity.h"

namespace vesk_app {

// The presenter capability every surface offers; its encoded value is the single byte 0xF5.
SurfaceCapability presenter_capability();
// The capability only a window offers: it is hosted by a native window.
SurfaceCapability window_host_capability();

// The headless run's map: the presenter capability alone.
CapabilityMap headless_capabilities();
// A window's map: the presenter capability and the window-host capability.
CapabilityMap window_capabilities();

}  // namespace vesk_app
