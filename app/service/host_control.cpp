/*
 * Records each host call in a list and then passes it to an optional callback. Every operation
 * goes through one recording step, and a mutex guards the list and the callback, so calls may come
 * from several threads.
 */
#include "app/service/host_control.h"

namespace murmel_app {

void InProcessHostControl::set_on_call(std::function<void(const HostCall&)> on_call) {
  std::lock_guard lock(mutex_);
  on_call_ = std::move(on_call);
}

std::vector<HostCall> InProcessHostControl::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void InProcessHostControl::record(HostCall call) {
  std::function<void(const HostCall&)> on_call;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    // The callback is copied under the lock and run after it is released. The mutex is not
    // recursive, so a callback that reads the calls or makes another one would otherwise lock it
    // twice.
    on_call = on_call_;
  }
  if (on_call) on_call(call);
}

bool InProcessHostControl::attached() {
  record({HostCall::Attached{}});
  return attached_;
}

void InProcessHostControl::show_overlay() { record({HostCall::ShowOverlay{}}); }
void InProcessHostControl::hide_overlay() { record({HostCall::HideOverlay{}}); }
void InProcessHostControl::open_main_window() { record({HostCall::OpenMainWindow{}}); }
void InProcessHostControl::set_interface_language(murmel::InterfaceLanguage language) {
  record({HostCall::SetInterfaceLanguage{language}});
}
void InProcessHostControl::set_dock_icon_visible(bool visible) { record({HostCall::SetDockIconVisible{visible}}); }
void InProcessHostControl::refresh_menu(bool signed_in, murmel::InterfaceLanguage language) {
  record({HostCall::RefreshMenu{signed_in, language}});
}
void InProcessHostControl::service_ended() { record({HostCall::ServiceEnded{}}); }

}  // namespace murmel_app
