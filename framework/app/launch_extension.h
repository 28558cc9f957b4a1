#pragma once
// A part of the application that follows the host loop from outside it: it hears once, before the
// loop starts, which handles the host shares, and once after the loop has returned normally, how
// it ended. A failed start or a loop that ended in an error reaches neither hook.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/app_loop/event_sink.h"
#include "framework/app/product_root/host_resources.h"
#include "framework/app/run_error.h"

namespace vesk_app {

// What the host shares with an extension: the queue the application posts to, the stop,
// time-scale and rate handles of the run's product root, and when the run was launched.
struct ExtensionHandles {
  AppEventSink sink;
  AppControlHandles control;
  std::uint64_t launch_time_ns = 0;  // since the Unix epoch; 0 for a clock that reads earlier
};

class LaunchExtension {
 public:
  virtual ~LaunchExtension() = default;
  virtual void launched(const ExtensionHandles& handles) = 0;
  virtual void exited(RunExit reason) = 0;
};

using LaunchExtensions = std::vector<std::shared_ptr<LaunchExtension>>;

// Every extension's launch hook, in registration order.
void call_launch_hooks(const LaunchExtensions& extensions, const ExtensionHandles& handles);

// Every extension's exit hook, in registration order, with the loop's exit reason. An exit code
// of 3 calls none; no exit of this host has that code yet, and the rule holds for one that adds it.
void call_exit_hooks(const LaunchExtensions& extensions, RunExit reason);

}  // namespace vesk_app
