/*
 * Turns UI and account callbacks into events on the service's inbox. Sends go through
 * `send_service_event`, which discards the result, so callers never learn of a lost event.
 */
#include "app/service/ui_handle.h"

#include "app/log/log_writer.h"

namespace murmel_app {

void send_service_event(const ServiceSender& inbox, ServiceEvent event) {
  ServiceSender sender = inbox;
  (void)sender.send(std::move(event));
}

murmel::AccountReporter account_reporter(ServiceSender inbox, std::uint64_t generation) {
  // The callback owns its sender and stamps each update with the generation fixed here.
  return [inbox = std::move(inbox), generation](murmel::AccountUpdate update) {
    send_service_event(inbox, ServiceEvent{ServiceEvent::AccountReport{std::move(update), generation}});
  };
}

void request_quit(const UiHandle& handle, const std::function<void(std::string_view)>& log) {
  log("quit: requested");
  send_service_event(handle.inbox, ServiceEvent{ServiceEvent::Quit{}});
  handle.quit();
}

void request_quit(const UiHandle& handle) { request_quit(handle, log_line); }

}  // namespace murmel_app
