#pragma once
// The render layer's errors. A GPU fault is what the device reported (through an error scope, the
// uncaptured-error handler or the loss of the device); the other kinds are the render layer's own.
// Each has one fixed display text, given by to_string.
//
// The scene model's error kinds join RenderError when the scene model comes; the kinds here are
// the ones the GPU context, readback and presenters produce.
#include <string>
#include <string_view>
#include <variant>

namespace vesk_render {

struct OutOfMemory {
  bool operator==(const OutOfMemory&) const = default;
};
struct DeviceLost {
  std::string message;
  bool operator==(const DeviceLost&) const = default;
};
struct Validation {
  std::string message;
  bool operator==(const Validation&) const = default;
};
// `origin` names the operation that produced the fault ("record_fault", "take", "copy_out"); it
// is not part of the text.
struct Internal {
  std::string message;
  std::string_view origin;
  bool operator==(const Internal&) const = default;
};
using GpuFault = std::variant<OutOfMemory, DeviceLost, Validation, Internal>;

// A step of the render layer that failed; only the message is shown.
struct Backend {
  std::string_view operation;  // "present_with", "color_lut", "update_color_lut", "new", ...
  std::string message;
  bool operator==(const Backend&) const = default;
};
struct Unavailable {
  std::string message;
  bool operator==(const Unavailable&) const = default;
};
struct SurfaceImage {
  bool operator==(const SurfaceImage&) const = default;
};
using RenderError = std::variant<GpuFault, Backend, Unavailable, SurfaceImage>;

std::string to_string(const GpuFault& fault);
std::string to_string(const RenderError& error);

}  // namespace vesk_render
