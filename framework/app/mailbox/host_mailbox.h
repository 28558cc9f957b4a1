#pragma once
// The one process-wide mailbox through which callbacks outside the event loop's own call paths
// (menu activations, menu-bar item clicks) reach the loop. The loop registers a sink and its waker
// when it starts and clears them when it ends; a message posted while none is registered is
// dropped. Any thread may post.
//
// Lock order: the mailbox, then the sink. The mailbox lock is held only to read the registration,
// the sink's only to append or to take the whole queue. The loop never holds both.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app/app_loop/app_event.h"
#include "framework/base/poison_mutex.h"
#include "framework/base/waker.h"

namespace vesk_app {

// A menu item was chosen: its activation id.
struct PostedMenuActivation {
  std::string id;
};
// The other two kinds are the clicks on the menu-bar item's icon, in the records the loop hands on
// to the application: a click (its button released) and a double click.
using PostedMessage = std::variant<PostedMenuActivation, TrayClicked, TrayDoubleClicked>;

struct MailboxSinkBlock {
  vesk::PoisonMutex<std::vector<PostedMessage>> queue;  // posting order
};
using MailboxSink = std::shared_ptr<MailboxSinkBlock>;

MailboxSink new_mailbox_sink();
// The whole queue, oldest first, leaving it empty.
std::vector<PostedMessage> mailbox_sink_drain(const MailboxSink& sink);

struct MailboxRegistration {
  MailboxSink sink;
  vesk::Waker waker;  // wakes the loop; it runs under the mailbox lock, so it must not post
};

struct HostMailbox {
  std::optional<MailboxRegistration> registration;
};

// The locked mailbox and whether a holder before left by an exception. A poisoned mailbox is used
// all the same: the registration is replaced or read whole, so it is never half-written.
vesk::PoisonMutex<HostMailbox>::Locked mailbox_lock();

// What the loop does at its start and its end: replaces the registration (the previous one is
// released after the lock), and clears it.
void register_mailbox_sink(MailboxSink sink, vesk::Waker waker);
void clear_mailbox_sink();

// Appends to the registered sink and wakes the loop: the wake comes after the sink's lock is
// released and before the mailbox's is. Without a registration the message is dropped.
void post_host_message(PostedMessage message);

// Installs, once per process, the menu event handler that posts every activation and every
// icon click (on the button's release) and double click to the mailbox. Later calls change nothing.
void install_default_notifier();

}  // namespace vesk_app
