/*
 * Tells the registered extensions, one after another, about the launch and the exit of a run; null
 * entries are skipped.
 */
#include "framework/app/launch_extension.h"

#include <cstdint>

namespace vesk_app {

void call_launch_hooks(const LaunchExtensions& extensions, const ExtensionHandles& handles) {
  for (const auto& extension : extensions) {
    if (extension) extension->launched(handles);
  }
}

void call_exit_hooks(const LaunchExtensions& extensions, RunExit reason) {
  constexpr std::uint8_t kHandedOn = 3;
  // Compared as a number because RunExit has no value for this code yet.
  if (static_cast<std::uint8_t>(reason) == kHandedOn) return;
  for (const auto& extension : extensions) {
    if (extension) extension->exited(reason);
  }
}

}  // namespace vesk_app
