#pragma once
// The text inserter of a Linux desktop: AT-SPI for the focused element, X11 for the window in
// front and the keyboard, and the X11 clipboard, whose request hook it takes over so that a paste
// is put back only once the target's own process has read it.
#include <chrono>
#include <memory>

#include "framework/platform/insertion_config.h"
#include "framework/platform/linux/permission_probes.h"
#include "framework/platform/linux/x11_clipboard.h"
#include "framework/platform/port_text_inserter.h"

namespace vesk_platform {

struct DesktopInserterOptions {
  InsertionConfig config{};
  DesktopSession session = DesktopSession::of_process();
  std::optional<std::string> bus_address{};  // the session bus to ask for AT-SPI; none: the environment's
  // How long one AT-SPI request waits for the application in front before the inserter treats
  // the answer as unknown (a test on a loaded machine gives a slow but live application longer).
  std::chrono::milliseconds accessibility_request_timeout = std::chrono::milliseconds(250);
};

std::unique_ptr<PortTextInserter> make_desktop_text_inserter(std::shared_ptr<X11Clipboard> clipboard,
                                                              DesktopInserterOptions options = {});

// Takes over the clipboard's request hook: the log counts the data requests that may be a paste.
std::shared_ptr<PasteRequestLog> watch_paste_requests(X11Clipboard& clipboard);

}  // namespace vesk_platform
