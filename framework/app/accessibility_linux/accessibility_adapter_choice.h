#pragma once
// The adapter a window gets on this desktop: AT-SPI's when the accessibility bus can be reached,
// else the in-process tree (nothing reads it but tests, and the window works as before).
#include <memory>

#include "framework/app/accessibility/accessibility_adapter.h"
#include "framework/app/accessibility_linux/atspi_accessibility_adapter.h"

namespace vesk_app {

std::unique_ptr<AccessibilityAdapter> choose_accessibility_adapter(const AtspiAdapterOptions& options = {});

}  // namespace vesk_app
