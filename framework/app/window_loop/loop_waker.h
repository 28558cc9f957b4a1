#pragma once
// The loop waker: the shell's proxy, held shared, registered in every process-wide slot through
// which another thread wakes the windowed loop (the command queue's notify callback, the
// reduced-motion refresh, the reactive runtime's wake hook), and the command queue as the
// process-wide sink that a system quit request reaches. The slots hold the registration exactly
// while the loop runs.
#include <memory>

#include "framework/app/app_loop/event_sink.h"
#include "framework/app/shell/shell.h"
#include "framework/base/waker.h"

namespace vesk_app {

vesk::Waker loop_waker(std::shared_ptr<LoopProxy> proxy);

class LoopRegistrations {
 public:
  LoopRegistrations(std::shared_ptr<LoopProxy> proxy, AppEventSink command_queue);
  ~LoopRegistrations();
  LoopRegistrations(const LoopRegistrations&) = delete;
  LoopRegistrations& operator=(const LoopRegistrations&) = delete;

  const vesk::Waker& waker() const { return waker_; }
  // Every slot back to none, releasing its reference to the proxy; a second call does nothing.
  void clear();

 private:
  vesk::Waker waker_;
  AppEventSink command_queue_;
  bool registered_ = true;
};

}  // namespace vesk_app
