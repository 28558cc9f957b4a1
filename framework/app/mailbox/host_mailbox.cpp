/*
 * Carries messages from callbacks on any thread to the event loop through one registration shared
 * by the whole process. A menu or tray callback posts a message, which is queued in the registered
 * sink before the loop is woken to drain it.
 */
#include "framework/app/mailbox/host_mailbox.h"

#include <mutex>

#include "framework/app/menus/menu_events.h"
#include "framework/base/overloaded.h"

namespace vesk_app {
namespace {

vesk::PoisonMutex<HostMailbox>& mailbox() {
  // Built on first use, which the language makes safe for threads that arrive together.
  static vesk::PoisonMutex<HostMailbox> box;
  return box;
}

// Stateless: everything it receives goes to the mailbox.
class MailboxNotifier final : public MenuEventHandler {
 public:
  void menu_item_activated(std::string id) const override { post_host_message(PostedMenuActivation{std::move(id)}); }
  void tray_icon_event(const TrayIconEvent& event) const override {
    std::visit(vesk::Overloaded{
                   [](const TrayIconClick& click) {
                     // The press half of a click posts nothing: a click counts once, when released.
                     if (click.state == TrayButtonState::Released) post_host_message(TrayClicked{click.button});
                   },
                   [](const TrayIconDoubleClick& click) { post_host_message(TrayDoubleClicked{click.button}); },
                   [](const auto&) {},
               },
               event);
  }
};

}  // namespace

MailboxSink new_mailbox_sink() { return std::make_shared<MailboxSinkBlock>(); }

std::vector<PostedMessage> mailbox_sink_drain(const MailboxSink& sink) {
  auto locked = sink->queue.lock();
  // The lock is held just for the exchange, so the caller handles the messages while others go on
  // posting.
  return std::exchange(*locked.guard, {});
}

vesk::PoisonMutex<HostMailbox>::Locked mailbox_lock() { return mailbox().lock(); }

void register_mailbox_sink(MailboxSink sink, vesk::Waker waker) {
  // Declared before the lock, and so destroyed after it: the swap leaves the old registration
  // here, and its sink and waker are released with the mailbox unlocked.
  std::optional<MailboxRegistration> previous = MailboxRegistration{std::move(sink), std::move(waker)};
  auto locked = mailbox_lock();
  std::swap(locked.guard->registration, previous);
}

void clear_mailbox_sink() {
  std::optional<MailboxRegistration> previous;
  auto locked = mailbox_lock();
  std::swap(locked.guard->registration, previous);
}

void post_host_message(PostedMessage message) {
  auto locked = mailbox_lock();
  // A registration with a null sink counts as none.
  if (!locked.guard->registration || !locked.guard->registration->sink) return;
  const MailboxRegistration& registration = *locked.guard->registration;
  {
    auto queue = registration.sink->queue.lock();
    queue.guard->push_back(std::move(message));
  }
  // Still under the mailbox lock, so once clear_mailbox_sink has returned, no post can be using
  // the old waker.
  registration.waker.wake();
}

void install_default_notifier() {
  static std::once_flag installed;
  std::call_once(installed, [] { install_menu_event_handler(std::make_shared<const MailboxNotifier>()); });
}

}  // namespace vesk_app
