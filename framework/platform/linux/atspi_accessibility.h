#pragma once
// The focused element through AT-SPI. AT-SPI names no focused element system-wide, so the port
// looks in the application in front (found by its process) for its active window's element in the
// FOCUSED state. Counts and offsets are characters in AT-SPI and UTF-16 units here; the port
// converts through the element's text. AT-SPI has no settable selected text: the selection is
// deleted and the text inserted in its place, allowed when the element is EDITABLE. The password
// text role stands for a secure field. The element's window title is the name of the frame it was
// found in. Every request waits at most 0.25 s for the application, unless the owner says otherwise.
#include <chrono>
#include <memory>

#include "framework/platform/insertion_ports.h"
#include "framework/platform/linux/permission_probes.h"

namespace vesk_platform {

class AtspiAccessibility final : public AccessibilityPort {
 public:
  // `workspace` says which application is in front; `probe` whether the accessibility bus answers;
  // `request_timeout` how long one request waits for the application (a test on a loaded machine
  // gives a slow but live application longer).
  AtspiAccessibility(std::shared_ptr<WorkspacePort> workspace, DesktopProbeOptions probe = {},
                     std::chrono::milliseconds request_timeout = std::chrono::milliseconds(250));

  bool trusted() override;
  std::expected<std::unique_ptr<AccessibleElement>, StepFailure> focused_element() override;

 private:
  std::shared_ptr<WorkspacePort> workspace_;
  DesktopPermissionProbes probes_;
  std::chrono::milliseconds request_timeout_;
};

}  // namespace vesk_platform
