#include "framework/app/shell_x11/x11_pointer_xi2.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>

#include "framework/platform/linux/x11_errors.h"

namespace vesk_app::x11_shell {

std::optional<WindowEvent> button_event_of(unsigned int button, bool pressed) {
  // Buttons 4 to 7 are the wheel, one line per press (up, down, left, right); down and right
  // move the content toward its end, so they count positive.
  if (button >= 4 && button <= 7) {
    if (!pressed) return std::nullopt;
    const float x = button == 6 ? -1.0F : button == 7 ? 1.0F : 0.0F;
    const float y = button == 4 ? -1.0F : button == 5 ? 1.0F : 0.0F;
    return window_event::MouseWheel{window_event::LineDelta{x, y}};
  }
  std::uint16_t number = 0;
  switch (button) {
    case 1: number = 0; break;
    case 2: number = 2; break;
    case 3: number = 1; break;
    case 8: number = 3; break;
    case 9: number = 4; break;
    default: number = static_cast<std::uint16_t>(button); break;
  }
  return window_event::MouseInput{number, pressed};
}

std::vector<ScrollAxis> scroll_axes_of(const XIAnyClassInfo* const* classes, int count) {
  std::vector<ScrollAxis> axes;
  for (int index = 0; index < count; ++index) {
    if (classes[index] == nullptr || classes[index]->type != XIScrollClass) continue;
    const auto* scroll = reinterpret_cast<const XIScrollClassInfo*>(classes[index]);
    if (scroll->scroll_type != XIScrollTypeVertical && scroll->scroll_type != XIScrollTypeHorizontal) continue;
    axes.push_back({scroll->number, scroll->scroll_type == XIScrollTypeHorizontal, scroll->increment});
  }
  return axes;
}

void ScrollValuators::set_axes(int device, std::vector<ScrollAxis> axes) {
  devices_[device] = Device{std::move(axes), {}, std::nullopt};
}

void ScrollValuators::reset_baselines() {
  for (auto& [id, device] : devices_) device.last.clear();
}

std::vector<WindowEvent> ScrollValuators::events_of(const XIDeviceEvent& event) {
  switch (event.evtype) {
    case XI_Motion: return motion_events_of(event);
    case XI_ButtonPress:
    case XI_ButtonRelease: {
      const bool wheel = event.detail >= 4 && event.detail <= 7;
      // An emulated wheel press is the shadow of smooth scrolling, which the valuators count.
      if (wheel && (event.flags & XIPointerEmulated) != 0) return {};
      const auto shell = button_event_of(static_cast<unsigned int>(event.detail), event.evtype == XI_ButtonPress);
      if (!shell) return {};
      return {*shell};
    }
    default: return {};
  }
}

std::vector<WindowEvent> ScrollValuators::motion_events_of(const XIDeviceEvent& event) {
  static const std::vector<ScrollAxis> kNoAxes;
  Device* device = nullptr;
  if (const auto found = devices_.find(event.deviceid); found != devices_.end()) device = &found->second;
  if (device != nullptr && device->source != event.sourceid) {
    device->last.clear();
    device->source = event.sourceid;
  }
  const std::vector<ScrollAxis>& axes = device == nullptr ? kNoAxes : device->axes;
  // Emulated scroll motion is the shadow of a wheel button, which the button counts; its totals
  // still move the baseline, or the next smooth scroll would count the button again.
  const bool emulated = (event.flags & XIPointerEmulated) != 0;
  bool other_valuator = false;
  bool scroll_valuator = false;
  double lines_x = 0.0;
  double lines_y = 0.0;
  const XIValuatorState& state = event.valuators;
  int packed = 0;
  for (int valuator = 0; valuator < state.mask_len * 8; ++valuator) {
    if (!XIMaskIsSet(state.mask, valuator)) continue;
    const double value = state.values[packed++];
    const auto axis = std::ranges::find(axes, valuator, &ScrollAxis::valuator);
    if (axis == axes.end()) {
      other_valuator = true;
      continue;
    }
    scroll_valuator = true;
    const auto last = device->last.find(valuator);
    if (last != device->last.end() && !emulated && axis->increment != 0.0) {
      (axis->horizontal ? lines_x : lines_y) += (value - last->second) / axis->increment;
    }
    device->last[valuator] = value;
  }
  std::vector<WindowEvent> events;
  // Scrolling alone leaves the pointer where it was.
  if (other_valuator || !scroll_valuator) events.emplace_back(window_event::CursorMoved{event.event_x, event.event_y});
  if (lines_x != 0.0 || lines_y != 0.0) {
    events.emplace_back(
        window_event::MouseWheel{window_event::LineDelta{static_cast<float>(lines_x), static_cast<float>(lines_y)}});
  }
  return events;
}

void select_xi2_events(Display* display, unsigned long window, bool touches) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_ButtonPress);
  XISetMask(bits, XI_ButtonRelease);
  XISetMask(bits, XI_Motion);
  XISetMask(bits, XI_DeviceChanged);
  if (touches) {
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
  }
  XIEventMask mask{};
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  XISelectEvents(display, window, &mask, 1);
}

void learn_scroll_axes(Display* display, int device, ScrollValuators& valuators) {
  int count = 0;
  // A device may be gone by the time its event is read; the server's refusal is no fault here.
  vesk_platform::x11::ErrorTrap trap(display);
  XIDeviceInfo* info = XIQueryDevice(display, device, &count);
  (void)trap.sync_and_take();
  // Knowing that a device has no axes spares asking again at its every event.
  if (info == nullptr && device != XIAllMasterDevices) valuators.set_axes(device, {});
  for (int index = 0; index < count; ++index) {
    valuators.set_axes(info[index].deviceid, scroll_axes_of(info[index].classes, info[index].num_classes));
  }
  if (info != nullptr) XIFreeDeviceInfo(info);
}

}  // namespace vesk_app::x11_shell
