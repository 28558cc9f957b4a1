#include "framework/platform/shortcut_listener.h"

#include <algorithm>

#include "framework/base/saturating.h"
#include "framework/base/thread.h"

namespace vesk_platform {

std::optional<ShortcutError> ListenerLoop::unsupported(const vesk_input::Shortcut&) const { return std::nullopt; }

std::expected<std::vector<RefusedRegistration>, ShortcutError> ListenerLoop::published() {
  return std::vector<RefusedRegistration>{};
}

ShortcutEventSink ListenerContext::event_sink() const {
  return [events = events](const ShortcutEvent& event) mutable { events.send(ListenerItem{event}); };
}

void ListenerContext::report(ShortcutError error) { events.send(ListenerItem{std::move(error)}); }

std::optional<ShortcutError> validate_shortcut(const vesk_input::Shortcut& shortcut) {
  const auto invalid = [](std::string reason) { return ShortcutError{ShortcutError::Invalid{std::move(reason)}}; };
  if (const auto* chord = std::get_if<vesk_input::Chord>(&shortcut.kind)) {
    if (const auto* modifier = chord->key.modifier()) {
      return invalid(fmt::format("a chord's key cannot be the modifier {}; use Shortcut::modifier_only",
                                 modifier->display_name()));
    }
    return std::nullopt;
  }
  const bool tap = std::holds_alternative<vesk_input::ModifierTap>(shortcut.kind);
  const auto keys = tap ? std::get<vesk_input::ModifierTap>(shortcut.kind).keys
                        : std::get<vesk_input::ModifierHold>(shortcut.kind).keys;
  if (keys.empty()) return invalid("a modifier-only shortcut needs at least one modifier key");
  if (tap && shortcut.double_tap) return invalid("a modifier tap fires once on release and has no double tap");
  return std::nullopt;
}

namespace {

// Same kind and, for modifier-only kinds, the same keys, or for chords the same modifiers and key.
// The double-tap window and the swallow flag play no part.
bool same_trigger(const vesk_input::Shortcut& a, const vesk_input::Shortcut& b) {
  if (a.kind.index() != b.kind.index()) return false;
  if (const auto* chord = std::get_if<vesk_input::Chord>(&a.kind)) {
    const auto& other = std::get<vesk_input::Chord>(b.kind);
    return chord->modifiers == other.modifiers && chord->key == other.key;
  }
  if (const auto* hold = std::get_if<vesk_input::ModifierHold>(&a.kind)) {
    return hold->keys == std::get<vesk_input::ModifierHold>(b.kind).keys;
  }
  return std::get<vesk_input::ModifierTap>(a.kind).keys == std::get<vesk_input::ModifierTap>(b.kind).keys;
}

}  // namespace

std::expected<std::unique_ptr<ShortcutListener>, ShortcutError> start_listener(ListenerBody body,
                                                                               ListenerOptions options) {
  auto [start_tx, start_rx] = vesk::unbounded_channel<StartResult>();
  auto [control_tx, control_rx] = vesk::unbounded_channel<RegistrationSnapshot>();
  auto [events_tx, events_rx] = vesk::unbounded_channel<ListenerItem>();

  std::unique_ptr<ShortcutListener> listener(new ShortcutListener());
  listener->started_at_ = options.clock->now();
  listener->wake_sender_ = events_tx;

  // The context travels in a shared cell because std::function needs a copyable callable; the
  // thread is its only user.
  auto context = std::make_shared<ListenerContext>(ListenerContext{options.clock, listener->started_at_,
                                                                   std::move(control_rx), std::move(events_tx),
                                                                   std::move(start_tx)});
  auto thread = vesk::spawn_named("vesk-global-shortcut", [context, body = std::move(body)]() mutable {
    ListenerContext own = std::move(*context);
    context.reset();
    body(std::move(own));
  });
  if (!thread) {
    return std::unexpected(
        ShortcutError::failed(fmt::format("could not start the listener thread: {}", thread.error()), "start"));
  }

  auto answer = start_rx.recv_for(options.start_limit);
  if (!answer) {
    if (answer.error() == vesk::RecvError::Timeout) {
      thread->detach();
      return std::unexpected(ShortcutError::failed("the listener thread did not start within 5 s", "start"));
    }
    // The body ended without answering.
    thread->join();
    return std::unexpected(ShortcutError::failed("the listener thread ended before it started listening", "start"));
  }
  if (!*answer) {
    thread->join();
    return std::unexpected(std::move(answer->error()));
  }
  listener->loop_ = std::move(**answer);
  listener->control_ = std::move(control_tx);
  listener->events_ = std::move(events_rx);
  listener->thread_ = std::move(*thread);
  return listener;
}

ShortcutListener::~ShortcutListener() {
  registrations_.clear();
  control_ = vesk::Sender<RegistrationSnapshot>();
  events_.close();
  wake_sender_ = vesk::Sender<ListenerItem>();
  if (loop_) loop_->stop();
  if (thread_.joinable()) thread_.join();
}

std::expected<ShortcutId, ShortcutError> ShortcutListener::register_shortcut(const vesk_input::Shortcut& shortcut) {
  if (auto invalid = validate_shortcut(shortcut)) return std::unexpected(std::move(*invalid));
  if (auto unsupported = loop_->unsupported(shortcut)) return std::unexpected(std::move(*unsupported));
  for (const auto& registration : registrations_) {
    if (same_trigger(registration.shortcut, shortcut)) {
      return std::unexpected(ShortcutError{ShortcutError::AlreadyRegistered{registration.id}});
    }
  }
  const ShortcutId id{++next_id_};
  registrations_.push_back({id, shortcut});
  const auto published = publish();
  const auto is_new = [&](const RegisteredShortcut& r) { return r.id == id; };
  if (!published) {
    std::erase_if(registrations_, is_new);
    return std::unexpected(published.error());
  }
  return id;
}

std::expected<void, ShortcutError> ShortcutListener::unregister(ShortcutId id) {
  const auto removed = std::erase_if(registrations_, [&](const RegisteredShortcut& r) { return r.id == id; });
  if (removed == 0) return std::unexpected(ShortcutError{ShortcutError::NotRegistered{id}});
  return publish();
}

std::expected<void, ShortcutError> ShortcutListener::publish() {
  const ShortcutId newest = registrations_.empty() ? ShortcutId{} : registrations_.back().id;
  if (!control_.send(registrations_)) {
    return std::unexpected(ShortcutError::failed("the keyboard listener thread has stopped", "publish"));
  }
  auto refused = loop_->published();
  if (!refused) return std::unexpected(refused.error());
  std::optional<ShortcutError> newest_refused;
  for (auto& r : *refused) {
    std::erase_if(registrations_, [&](const RegisteredShortcut& reg) { return reg.id == r.id; });
    if (r.id == newest) newest_refused = std::move(r.error);
  }
  if (newest_refused) return std::unexpected(std::move(*newest_refused));
  return {};
}

void ShortcutListener::take(ListenerItem item, std::vector<ListenerEvent>& out) {
  if (std::holds_alternative<WakeMarker>(item)) {
    wake_pending_->store(false);
  } else if (auto* event = std::get_if<ShortcutEvent>(&item)) {
    out.emplace_back(*event);
  } else {
    out.emplace_back(std::move(std::get<ShortcutError>(item)));
  }
}

void ShortcutListener::drain(std::vector<ListenerEvent>& out) {
  while (true) {
    auto item = events_.try_recv();
    if (!item) return;
    take(std::move(*item), out);
  }
}

std::vector<ListenerEvent> ShortcutListener::poll_events() {
  std::vector<ListenerEvent> out;
  drain(out);
  return out;
}

std::vector<ListenerEvent> ShortcutListener::wait_events(std::chrono::nanoseconds limit) {
  std::vector<ListenerEvent> out;
  const auto now = std::chrono::steady_clock::now();
  const auto deadline = vesk::add_saturating(now, std::max(limit, std::chrono::nanoseconds::zero()));
  std::optional<ListenerItem> first;
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    first = events_.recv();
  } else {
    auto item = events_.recv_for(deadline - now);
    if (item) first = std::move(*item);
  }
  if (!first) return out;
  take(std::move(*first), out);
  drain(out);
  return out;
}

vesk::Waker ShortcutListener::waker() {
  return vesk::Waker([sender = wake_sender_, pending = wake_pending_]() mutable {
    if (!pending->exchange(true)) sender.send(ListenerItem{WakeMarker{}});
  });
}

}  // namespace vesk_platform
