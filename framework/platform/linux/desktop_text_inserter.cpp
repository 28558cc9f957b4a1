/*
 * Wires the Linux ports into one text inserter: a single X11 desktop object serves two of them and
 * also tells the accessibility port what is in front, while the clipboard's request hook feeds the
 * paste log the inserter receives.
 */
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
  auto accessibility = std::make_shared<AtspiAccessibility>(desktop, std::move(probe), options.accessibility_request_timeout);
  InserterPorts ports{accessibility, desktop, desktop, clipboard, watch_paste_requests(*clipboard),
                      std::make_shared<ThreadSleeper>()};
  return std::make_unique<PortTextInserter>(std::move(options.config), std::move(ports));
}

std::shared_ptr<PasteRequestLog> watch_paste_requests(X11Clipboard& clipboard) {
  auto requests = std::make_shared<PasteRequestLog>();
  // The hook holds its own reference, so the log outlives the returned pointer for as long as the
  // hook is installed.
  clipboard.set_request_hook([requests](const ServedRequest& served) {
    // A read of the change of owner came before any keystroke; it is no paste.
    if (served.at_owner_change) return;
    // A reader without a known process id is still logged, as nullopt.
    requests->record(served.requestor_pid ? std::optional<std::int64_t>(*served.requestor_pid) : std::nullopt,
                     served.target);
  });
  return requests;
}

}  // namespace vesk_platform
