#pragma once
// What the window and event-loop shell reports to the loop's one handler: shell events, and inside
// them the events of one window. Positions and sizes are physical pixels unless a name says points.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vesk_app {

// The shell's physical key code: the index into `kKeyCodeNames` (key_code_names.h).
using ShellKeyCode = std::uint8_t;

// A monotonic instant (CLOCK_MONOTONIC). A nanosecond field of 1,000,000,000 or more never occurs
// in a real instant; the control flow uses two such values as markers.
struct ShellInstant {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const ShellInstant&) const = default;
  auto operator<=>(const ShellInstant&) const = default;
};

ShellInstant shell_now();

// Poll (run the next iteration at once), wait until an instant, or wait without a deadline.
struct ControlFlow {
  static constexpr std::uint32_t kPollMarker = 1'000'000'000;
  static constexpr std::uint32_t kWaitMarker = 1'000'000'001;
  ShellInstant instant{0, kWaitMarker};

  static ControlFlow poll() { return {{0, kPollMarker}}; }
  static ControlFlow wait() { return {{0, kWaitMarker}}; }
  static ControlFlow wait_until(ShellInstant deadline) { return {deadline}; }
  bool is_poll() const { return instant.nanoseconds == kPollMarker; }
  bool is_wait() const { return instant.nanoseconds == kWaitMarker; }
  bool operator==(const ControlFlow&) const = default;
};

struct ImePreedit {
  std::string text;
  // Byte offsets into the text.
  std::optional<std::pair<std::size_t, std::size_t>> cursor;
  bool operator==(const ImePreedit&) const = default;
};
struct ImeEnabled {
  bool operator==(const ImeEnabled&) const = default;
};
struct ImeDisabled {
  bool operator==(const ImeDisabled&) const = default;
};
struct ImeCommit {
  std::string text;
  bool operator==(const ImeCommit&) const = default;
};
using ImeEvent = std::variant<ImePreedit, ImeEnabled, ImeDisabled, ImeCommit>;

struct KeyInput {
  // The W3C `key` value: a named key's name, a character key's text, a dead key's character or
  // "Dead", else "Unidentified".
  std::string logical_key;
  // None when the platform code has no code name.
  std::optional<ShellKeyCode> physical_key;
  // What the key types, empty for keys that type nothing.
  std::string text;
  bool repeat = false;
  bool pressed = false;
  bool operator==(const KeyInput&) const = default;
};

enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };
enum class GestureKind : std::uint8_t { Pinch, Pan, DoubleTap, Rotation };

namespace window_event {
struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Resized&) const = default;
};
struct ScaleFactorChanged {
  double scale = 1.0;
  bool operator==(const ScaleFactorChanged&) const = default;
};
struct Moved {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Moved&) const = default;
};
struct Destroyed {
  bool operator==(const Destroyed&) const = default;
};
struct FileDropped {
  std::string path;
  bool operator==(const FileDropped&) const = default;
};
struct FileHovered {
  std::string path;
  bool operator==(const FileHovered&) const = default;
};
struct HoverCancelled {
  bool operator==(const HoverCancelled&) const = default;
};
struct ModifiersChanged {
  std::uint32_t state = 0;
  bool operator==(const ModifiersChanged&) const = default;
};
struct Gesture {
  GestureKind kind = GestureKind::Pinch;
  double delta = 0.0;
  bool operator==(const Gesture&) const = default;
};
struct TouchpadPressure {
  float pressure = 0.0F;
  bool operator==(const TouchpadPressure&) const = default;
};
struct AxisMotion {
  std::uint32_t axis = 0;
  double value = 0.0;
  bool operator==(const AxisMotion&) const = default;
};
struct ThemeChanged {
  bool dark = false;
  bool operator==(const ThemeChanged&) const = default;
};
struct ActivationToken {
  std::string token;
  bool operator==(const ActivationToken&) const = default;
};
struct CloseRequested {
  bool operator==(const CloseRequested&) const = default;
};
struct Focused {
  bool focused = false;
  bool operator==(const Focused&) const = default;
};
struct Keyboard {
  KeyInput key;
  bool operator==(const Keyboard&) const = default;
};
struct Ime {
  ImeEvent event;
  bool operator==(const Ime&) const = default;
};
struct CursorMoved {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const CursorMoved&) const = default;
};
struct CursorEntered {
  bool operator==(const CursorEntered&) const = default;
};
struct CursorLeft {
  bool operator==(const CursorLeft&) const = default;
};
// Wheel amounts point the way the content scrolls: positive y toward its end (the wheel turned
// down), positive x toward its right; scroll offsets add them as they are.
struct LineDelta {
  float x = 0.0F;
  float y = 0.0F;
  bool operator==(const LineDelta&) const = default;
};
struct PixelDelta {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const PixelDelta&) const = default;
};
struct MouseWheel {
  std::variant<LineDelta, PixelDelta> delta;
  bool operator==(const MouseWheel&) const = default;
};
// Buttons: 0 left, 1 right, 2 middle, 3 back, 4 forward, others their number.
struct MouseInput {
  std::uint16_t button = 0;
  bool pressed = false;
  bool operator==(const MouseInput&) const = default;
};
struct Touch {
  TouchPhase phase = TouchPhase::Started;
  std::uint64_t id = 0;
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Touch&) const = default;
};
struct Occluded {
  bool occluded = false;
  bool operator==(const Occluded&) const = default;
};
struct RedrawRequested {
  // The server dropped the window's pixels (an exposure), so the next frame must be put whole.
  bool exposed = false;
  bool operator==(const RedrawRequested&) const = default;
};
}  // namespace window_event

using WindowEvent =
    std::variant<window_event::Resized, window_event::ScaleFactorChanged, window_event::Moved,
                 window_event::Destroyed, window_event::FileDropped, window_event::FileHovered,
                 window_event::HoverCancelled, window_event::ModifiersChanged, window_event::Gesture,
                 window_event::TouchpadPressure, window_event::AxisMotion, window_event::ThemeChanged,
                 window_event::ActivationToken, window_event::CloseRequested, window_event::Focused,
                 window_event::Keyboard, window_event::Ime, window_event::CursorMoved,
                 window_event::CursorEntered, window_event::CursorLeft, window_event::MouseWheel,
                 window_event::MouseInput, window_event::Touch, window_event::Occluded,
                 window_event::RedrawRequested>;

// The shell's window identity: the native window id (the X window id on X11).
using ShellWindowId = std::uint64_t;

namespace shell_event {
struct NewEvents {
  bool operator==(const NewEvents&) const = default;
};
struct Window {
  ShellWindowId window = 0;
  WindowEvent event;
  bool operator==(const Window&) const = default;
};
struct Device {
  bool operator==(const Device&) const = default;
};
// A `LoopProxy` wake-up: the handler drains whatever channel the waker filled.
struct WakeUp {
  bool operator==(const WakeUp&) const = default;
};
struct Suspended {
  bool operator==(const Suspended&) const = default;
};
struct Resumed {
  bool operator==(const Resumed&) const = default;
};
struct AboutToWait {
  bool operator==(const AboutToWait&) const = default;
};
struct LoopExiting {
  bool operator==(const LoopExiting&) const = default;
};
struct MemoryWarning {
  bool operator==(const MemoryWarning&) const = default;
};
}  // namespace shell_event

using ShellEvent = std::variant<shell_event::NewEvents, shell_event::Window, shell_event::Device,
                                shell_event::WakeUp, shell_event::Suspended, shell_event::Resumed,
                                shell_event::AboutToWait, shell_event::LoopExiting,
                                shell_event::MemoryWarning>;

}  // namespace vesk_app
