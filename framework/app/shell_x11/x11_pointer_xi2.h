#pragma once
// Pointer input through XInput 2.1 and newer. Touchpads and high-resolution wheels scroll smoothly
// only through scroll valuators, which reach a client that selects XI2 pointer events; such a
// client then gets no core button or motion events on that window. The server emulates wheel
// buttons 4 to 7 from smooth scrolling, and smooth scrolling from wheel buttons, and flags each
// copy XIPointerEmulated: counting only unflagged events scrolls each turn once.
#include <X11/extensions/XInput2.h>

#include <map>
#include <optional>
#include <vector>

#include "framework/app/shell/shell_events.h"

namespace vesk_app::x11_shell {

// The shell event of a core or XI2 button: wheel buttons 4 to 7 a line on their press, none on
// their release; the others a `MouseInput`.
std::optional<WindowEvent> button_event_of(unsigned int button, bool pressed);

struct ScrollAxis {
  int valuator = 0;
  bool horizontal = false;
  // The valuator's change for one line; its sign says which way the axis counts.
  double increment = 1.0;
  bool operator==(const ScrollAxis&) const = default;
};

// The scroll axes among a device's classes, as XIQueryDevice and XI_DeviceChanged give them.
std::vector<ScrollAxis> scroll_axes_of(const XIAnyClassInfo* const* classes, int count);

// Each device's scroll axes and the values its valuators last had. Valuators carry a running
// total, so a wheel amount is the change since the last value; a first value only sets that
// baseline, as what the total did before is unknown.
class ScrollValuators {
 public:
  // Replaces a device's axes; its next values are baselines.
  void set_axes(int device, std::vector<ScrollAxis> axes);
  bool knows(int device) const { return devices_.contains(device); }
  // While the pointer was over other windows their scrolling moved the totals unseen.
  void reset_baselines();

  // The shell events of one XI_Motion, XI_ButtonPress or XI_ButtonRelease; none for other types.
  std::vector<WindowEvent> events_of(const XIDeviceEvent& event);

 private:
  struct Device {
    std::vector<ScrollAxis> axes;
    std::map<int, double> last;
    // The slave device the last values came from; another one counts from its own totals.
    std::optional<int> source;
  };
  std::vector<WindowEvent> motion_events_of(const XIDeviceEvent& event);

  std::map<int, Device> devices_;
};

// Asks for the XI2 pointer events (presses, releases, motion and device changes) of every
// master device on the window, and their touches when the server has them (XInput 2.2). One
// request, since a selection replaces the window's previous one for the same devices.
void select_xi2_events(Display* display, unsigned long window, bool touches);

// Learns the scroll axes of one device, or of every master with XIAllMasterDevices.
void learn_scroll_axes(Display* display, int device, ScrollValuators& valuators);

}  // namespace vesk_app::x11_shell
