#include "framework/platform/linux/desktop_text_inserter.h"

#include "framework/platform/linux/atspi_accessibility.h"
#include "framework/platform/linux/x11_desktop.h"

namespace vesk_platform {

std::unique_ptr<PortTextInserter> make_desktop_text_inserter(std::shared_ptr<X11Clipboard> clipboard,
                                                              DesktopInserterOptions options) {
  auto desktop = X11Desktop::open(options.session);
  DesktopProbeOptions probe;
  probe.session = options.session;
  probe.bus_address = options.bus_address;
  auto accessibility = std::make_shared<AtspiAccessibility>(desktop, std::move(probe));
  auto requests = std::make_shared<PasteRequestLog>();
  clipboard->set_request_hook([requests](const ServedRequest& served) {
    requests->record(served.requestor_pid ? std::optional<std::int64_t>(*served.requestor_pid) : std::nullopt,
                     served.target);
  });
  InserterPorts ports{accessibility, desktop, desktop, clipboard, requests, std::make_shared<ThreadSleeper>()};
  return std::make_unique<PortTextInserter>(std::move(options.config), std::move(ports));
}

}  // namespace vesk_platform
