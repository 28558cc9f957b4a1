/*
 * Opens and tears down a sound server connection and bounds the wait for its answers. open starts
 * the main loop's thread and waits for the context to become ready or fail; later requests are
 * started under Lock and waited for in await without it. A time-out there marks the connection
 * through not_answered, and LazyPulseConnection reads that mark, drops the connection and briefly
 * repeats the error before it connects again.
 */
#include "framework/audio/pulse/pulse_connection.h"

#include <fmt/format.h>

#include <utility>

namespace vesk_audio::pulse {

// Whole seconds are written as such: 2000 ms reads "2 s", 1500 ms reads "1500 ms".
FacilityError not_answered_within(std::chrono::milliseconds limit) {
  const std::string bound =
      limit.count() % 1000 == 0 ? fmt::format("{} s", limit.count() / 1000) : fmt::format("{} ms", limit.count());
  return FacilityError{FacilityErrorKind::HostNotResponding, "the audio system did not answer within " + bound};
}

FacilityError PulseConnection::not_answered() const {
  std::lock_guard lock(unanswered_mutex_);
  // The first silence sets the time; later time-outs on the same connection do not push it
  // forward.
  if (!unanswered_at_) unanswered_at_ = std::chrono::steady_clock::now();
  return not_answered_within(limit_);
}

std::optional<std::chrono::steady_clock::time_point> PulseConnection::unanswered_at() const {
  std::lock_guard lock(unanswered_mutex_);
  return unanswered_at_;
}

PulseConnection::PulseConnection(pa_threaded_mainloop* mainloop, pa_context* context, std::chrono::milliseconds limit)
    : mainloop_(mainloop), context_(context), limit_(limit) {}

// The callback is cleared first, so the disconnect cannot call on_state on an object being
// destroyed. The stop joins the loop's thread, which may need the lock, so the lock must be
// released before it. The context goes before the loop whose API it uses.
PulseConnection::~PulseConnection() {
  {
    Lock lock(*this);
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
  }
  pa_threaded_mainloop_stop(mainloop_);
  pa_context_unref(context_);
  pa_threaded_mainloop_free(mainloop_);
}

void PulseConnection::on_state(pa_context*, void* self) { static_cast<PulseConnection*>(self)->state_changed_.poke(); }

std::expected<std::shared_ptr<PulseConnection>, FacilityError> PulseConnection::open(std::string_view client_name,
                                                                                    std::chrono::milliseconds limit) {
  pa_threaded_mainloop* mainloop = pa_threaded_mainloop_new();
  if (mainloop == nullptr) return std::unexpected(FacilityError{FacilityErrorKind::ResourceLimit, std::nullopt});
  // Until the shared_ptr below takes over, a failure has to free the loop by hand. The temporary
  // string supplies the terminator that a string_view may lack.
  pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(mainloop), std::string(client_name).c_str());
  if (context == nullptr) {
    pa_threaded_mainloop_free(mainloop);
    return std::unexpected(FacilityError{FacilityErrorKind::ResourceLimit, std::nullopt});
  }
  std::shared_ptr<PulseConnection> connection(new PulseConnection(mainloop, context, limit));
  // Set before connecting so that no state change is missed, and without the lock because the
  // loop's thread is not running yet.
  pa_context_set_state_callback(context, &PulseConnection::on_state, connection.get());
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return std::unexpected(FacilityError{FacilityErrorKind::HostUnavailable, std::nullopt});
  }
  if (pa_threaded_mainloop_start(mainloop) < 0) {
    return std::unexpected(FacilityError{FacilityErrorKind::ResourceLimit, std::nullopt});
  }
  const bool settled = connection->wait_settled(connection->state_changed_, [&] {
    const pa_context_state_t state = pa_context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  // Still connecting: something took the connection (a stopped server's socket does) and never
  // answered the handshake.
  if (!settled) return std::unexpected(not_answered_within(limit));
  // Declared after connection, so on an error return the lock is released before the destructor
  // runs and takes it itself.
  Lock lock(*connection);
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY) return connection;
  if (pa_context_errno(context) == PA_ERR_ACCESS) {
    return std::unexpected(FacilityError{FacilityErrorKind::PermissionDenied, std::nullopt});
  }
  return std::unexpected(FacilityError{FacilityErrorKind::HostUnavailable, std::nullopt});
}

bool PulseConnection::alive() const {
  Lock lock(*this);
  return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// The caller must not hold Lock here: the callback that finishes the completion needs the main
// loop to run. The operation's reference is given up on both outcomes.
std::expected<void, FacilityError> PulseConnection::await(pa_operation* operation, Completion& completion) const {
  if (operation == nullptr) return std::unexpected(last_error(FacilityErrorKind::Unclassified));
  const bool done = completion.wait_for(limit_);
  Lock lock(*this);
  if (!done) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  if (!done) return std::unexpected(not_answered());
  return {};
}

FacilityError PulseConnection::last_error(FacilityErrorKind fallback) const {
  const int error = pa_context_errno(context_);
  switch (error) {
    case PA_ERR_ACCESS: return {FacilityErrorKind::PermissionDenied, pa_strerror(error)};
    case PA_ERR_NOENTITY: return {FacilityErrorKind::DeviceNotAvailable, pa_strerror(error)};
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED: return {FacilityErrorKind::HostUnavailable, std::nullopt};
    case PA_ERR_NOTSUPPORTED: return {FacilityErrorKind::UnsupportedOperation, pa_strerror(error)};
    default: return {fallback, pa_strerror(error)};
  }
}

std::expected<std::shared_ptr<PulseConnection>, FacilityError> LazyPulseConnection::get() const {
  // Held while connecting too, so simultaneous first callers share one connection instead of
  // opening several.
  std::lock_guard lock(mutex_);
  if (connection_) {
    // A connection with a request left unanswered is not trusted again.
    if (auto at = connection_->unanswered_at()) {
      unanswered_at_ = at;
    } else if (connection_->alive()) {
      return connection_;
    }
    // This drops one reference; streams and devices that still hold the connection keep it alive.
    connection_.reset();
  }
  // The exchange clears the mark, so one call at most is refused for it. With a limit of 2 s and a
  // silence noted at 10.0 s, a call at 10.5 s fails at once and one at 10.6 s connects again.
  if (auto at = std::exchange(unanswered_at_, std::nullopt)) {
    if (std::chrono::steady_clock::now() - *at < limit_) return std::unexpected(not_answered_within(limit_));
  }
  auto opened = PulseConnection::open(client_name_, limit_);
  if (!opened) {
    if (opened.error().kind == FacilityErrorKind::HostNotResponding) unanswered_at_ = std::chrono::steady_clock::now();
    return std::unexpected(opened.error());
  }
  connection_ = *opened;
  return connection_;
}

}  // namespace vesk_audio::pulse
