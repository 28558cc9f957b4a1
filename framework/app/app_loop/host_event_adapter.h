#pragma once
// The application-side names of host requests, each posted as the window commands it stands for.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "framework/app/app_loop/event_sink.h"

namespace vesk_app {

struct SetWindowVisibleRequest {
  std::string window;
  std::optional<WindowPlacement> placement;  // posted first as a move, so it holds for later shows too
  bool visible = true;
};
struct ShowWindowRequest {
  std::string window;
};
struct ResizeWindowRequest {
  std::string window;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct SetDockVisibleRequest {
  bool show = true;
};
struct SetTrayTooltipRequest {
  std::optional<std::string> text;
};
struct SetMenuItemLabelRequest {
  std::string label;
  MenuAction payload;
};
struct SetMenuItemEnabledRequest {
  MenuAction payload;
  bool enabled = true;
};
struct HostQuitRequest {};
struct QuitRequestRequest {};

using HostRequest = std::variant<SetWindowVisibleRequest, ShowWindowRequest, ResizeWindowRequest, SetDockVisibleRequest,
                                 SetTrayTooltipRequest, SetMenuItemLabelRequest, SetMenuItemEnabledRequest,
                                 HostQuitRequest, QuitRequestRequest>;

void post_host_request(const AppEventSink& sink, HostRequest request);

}  // namespace vesk_app
