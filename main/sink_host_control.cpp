#include "main/sink_host_control.h"

#include "framework/app/app_loop/host_event_adapter.h"

namespace murmel_main {

// No placement: each show places the overlay by the placement its window spec declares.
void SinkHostControl::show_overlay() {
  vesk_app::post_host_request(sink_, vesk_app::SetWindowVisibleRequest{"overlay", std::nullopt, true});
}

void SinkHostControl::hide_overlay() {
  vesk_app::post_host_request(sink_, vesk_app::SetWindowVisibleRequest{"overlay", std::nullopt, false});
}

void SinkHostControl::open_main_window() {
  vesk_app::post_host_request(sink_, vesk_app::ShowWindowRequest{"main"});
}

void SinkHostControl::set_dock_icon_visible(bool visible) {
  vesk_app::post_host_request(sink_, vesk_app::SetDockVisibleRequest{visible});
}

void SinkHostControl::service_ended() { vesk_app::post_host_request(sink_, vesk_app::HostQuitRequest{}); }

}  // namespace murmel_main
