#include "framework/app/window_loop/loop_waker.h"

#include <functional>
#include <utility>

#include "framework/app/product_root/reduced_motion.h"
#include "framework/ui/wake_hook.h"

namespace vesk_app {

vesk::Waker loop_waker(std::shared_ptr<LoopProxy> proxy) {
  return vesk::Waker([proxy = std::move(proxy)] {
    if (proxy) proxy->wake();
  });
}

LoopRegistrations::LoopRegistrations(std::shared_ptr<LoopProxy> proxy, AppEventSink command_queue)
    : waker_(loop_waker(std::move(proxy))), command_queue_(std::move(command_queue)) {
  const vesk::Waker waker = waker_;
  const auto wake = std::make_shared<const std::function<void()>>([waker] { waker.wake(); });
  event_sink_set_notify(command_queue_, wake);
  register_process_sink(command_queue_);
  set_reduced_motion_waker(waker_);
  vesk_ui::install_wake_hook(wake);
}

LoopRegistrations::~LoopRegistrations() { clear(); }

void LoopRegistrations::clear() {
  if (!std::exchange(registered_, false)) return;
  event_sink_set_notify(command_queue_, nullptr);
  unregister_process_sink();
  clear_reduced_motion_waker();
  vesk_ui::install_wake_hook(nullptr);
}

}  // namespace vesk_app
