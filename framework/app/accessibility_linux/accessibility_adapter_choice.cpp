/*
 * Tries AT-SPI first and falls back to the in-process adapter, dropping the connection error, so
 * the caller gets an adapter either way.
 */
#include "framework/app/accessibility_linux/accessibility_adapter_choice.h"

#include "framework/app/accessibility/in_process_accessibility_adapter.h"

namespace vesk_app {

std::unique_ptr<AccessibilityAdapter> choose_accessibility_adapter(const AtspiAdapterOptions& options) {
  auto atspi = AtspiAccessibilityAdapter::connect(options);
  if (atspi) return std::move(*atspi);
  return std::make_unique<InProcessAccessibilityAdapter>();
}

}  // namespace vesk_app
