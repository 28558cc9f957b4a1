/*
 * Drives one speech session through two bounded channels: commands go out to the transport task,
 * events come back from it. Audio is sent first, then finish asks for the final text and waits for
 * it; close hands over a last command. The first failure is stored in the session, and the audio
 * and finish calls return it from then on without touching the channels. The default service
 * methods at the end stand for a service that keeps no idle connections.
 */
#include "core/speech/service.h"

#include <utility>

#include "framework/runtime/channel_async.h"
#include "framework/runtime/deadline.h"

namespace murmel {

namespace {

// Waits for the final text, remembering partial texts in `partial`.
boost::asio::awaitable<std::expected<std::string, SpeechError>> receive_final(vesk::Receiver<SessionEvent>& events,
                                                                            std::string& partial) {
  for (;;) {
    std::optional<SessionEvent> event = co_await vesk_runtime::recv(events);
    // No event means the channel has closed, so a final text can no longer come.
    if (!event) co_return std::unexpected(transport_stopped_error());
    if (auto* error = std::get_if<SpeechError>(&*event)) co_return std::unexpected(std::move(*error));
    auto& transcript = std::get<TranscriptEvent>(*event);
    if (auto* final_text = std::get_if<TranscriptEvent::Final>(&transcript.kind)) {
      co_return std::move(final_text->text);
    }
    // Each partial replaces the one before: after "good" and "good morning", the second is what
    // remains.
    partial = std::move(std::get<TranscriptEvent::Partial>(transcript.kind).text);
  }
}

}  // namespace

SpeechError transport_stopped_error() { return SpeechError{SpeechError::Closed{"transport stopped"}}; }

// Returns all four ends together; a session takes the command sender and the event receiver, which
// leaves the other two for the transport.
SessionChannels make_session_channels() {
  auto [commands_tx, commands_rx] = vesk::bounded_channel<SessionCommand>(SESSION_CHANNEL_CAPACITY);
  auto [events_tx, events_rx] = vesk::bounded_channel<SessionEvent>(SESSION_CHANNEL_CAPACITY);
  return SessionChannels{std::move(commands_tx), std::move(commands_rx), std::move(events_tx), std::move(events_rx)};
}

SpeechSession::SpeechSession(vesk::Sender<SessionCommand> commands, vesk::Receiver<SessionEvent> events,
                             std::optional<std::string> dictation_header, vesk_runtime::Handle runtime)
    : commands_(std::move(commands)),
      events_(std::move(events)),
      dictation_header_(std::move(dictation_header)),
      runtime_(std::move(runtime)) {}

void SpeechSession::record_error(SpeechError error) {
  // Later errors are often consequences of the first, so the first one is kept.
  if (!first_error_) first_error_ = std::move(error);
}

std::expected<void, SpeechError> SpeechSession::transport_stopped() {
  record_error(transport_stopped_error());
  // This may return something other than "transport stopped": after a recorded Timeout, the
  // Timeout is what the caller sees.
  return std::unexpected(*first_error_);
}

boost::asio::awaitable<std::expected<void, SpeechError>> SpeechSession::send_audio(std::vector<std::int16_t> samples) {
  if (first_error_) co_return std::unexpected(*first_error_);
  SessionCommand command{SessionCommand::Audio{std::move(samples)}};
  // Waits while the command channel is full, and reads no events during that time.
  const bool sent = co_await vesk_runtime::send(commands_, std::move(command));
  if (!sent) co_return transport_stopped();
  co_return std::expected<void, SpeechError>{};
}

boost::asio::awaitable<std::expected<void, SpeechError>> SpeechSession::send_audio_taking_events(
    std::vector<std::int16_t> samples, std::vector<SessionEvent>& arrived) {
  if (first_error_) co_return std::unexpected(*first_error_);
  // Declared ahead of the two guards that refer to it, so it is destroyed after them. Both
  // channels are watched before the first attempt, so that a change between an attempt and the
  // wait is not missed.
  vesk_runtime::Notify changed;
  vesk_runtime::detail::WatchGuard room(commands_, changed);
  vesk_runtime::detail::WatchGuard events(events_, changed);
  SessionCommand command{SessionCommand::Audio{std::move(samples)}};
  for (;;) {
    // Events are taken before every attempt to send, which makes room for a transport held up by a
    // full event channel. They are appended in order of arrival, and arrived is not cleared first.
    for (;;) {
      auto event = events_.try_recv();
      if (!event) break;
      arrived.push_back(std::move(*event));
    }
    auto sent = commands_.try_send(std::move(command));
    if (sent) co_return std::expected<void, SpeechError>{};
    if (sent.error().kind == vesk::TrySendErrorKind::Closed) co_return transport_stopped();
    // A refused attempt hands the command back. It must be restored before the next round, as the
    // local variable was moved from.
    command = std::move(sent.error().value);
    co_await changed.wait();
  }
}

std::expected<void, TrySendAudioError> SpeechSession::try_send_audio(std::vector<std::int16_t> samples) {
  if (first_error_) return std::unexpected(TrySendAudioError(*first_error_));
  auto sent = commands_.try_send(SessionCommand{SessionCommand::Audio{std::move(samples)}});
  if (sent) return {};
  if (sent.error().kind == vesk::TrySendErrorKind::Full) {
    // A full channel is no failure of the session: nothing is recorded, and the caller gets its
    // samples back to try again later.
    auto& audio = std::get<SessionCommand::Audio>(sent.error().value.kind);
    return std::unexpected(TrySendAudioError(AudioBackpressure{std::move(audio.samples)}));
  }
  return std::unexpected(TrySendAudioError(transport_stopped().error()));
}

SpeechSession::CommandHandOver SpeechSession::try_send_command(SessionCommand command) {
  auto sent = commands_.try_send(std::move(command));
  if (sent) return CommandHandOver::Sent;
  // The refused command is not returned, so a caller that wants to retry has to make a new one.
  if (sent.error().kind == vesk::TrySendErrorKind::Full) return CommandHandOver::Full;
  (void)transport_stopped();
  return CommandHandOver::Closed;
}

// Unlike try_send_command this waits for room, so its result is never Full.
boost::asio::awaitable<SpeechSession::CommandHandOver> SpeechSession::send_command(SessionCommand command) {
  const bool sent = co_await vesk_runtime::send(commands_, std::move(command));
  if (sent) co_return CommandHandOver::Sent;
  (void)transport_stopped();
  co_return CommandHandOver::Closed;
}

boost::asio::awaitable<FinishResult> SpeechSession::finish(std::chrono::nanoseconds limit) {
  if (first_error_) co_return FinishResult{std::unexpected(*first_error_), {}};
  // A task that neither takes commands nor ends must not hold the caller past its limit.
  SessionCommand finalize{SessionCommand::Finalize{}};
  auto send_finalize = vesk_runtime::send(commands_, std::move(finalize));
  auto sent = co_await vesk_runtime::with_timeout(limit, std::move(send_finalize));
  // An empty outer value means the time ran out; the value inside tells whether the transport took
  // the command.
  if (!sent) {
    record_error(SpeechError{SpeechError::Timeout{limit}});
    co_return FinishResult{std::unexpected(*first_error_), {}};
  }
  if (!*sent) co_return FinishResult{std::unexpected(transport_stopped().error()), {}};

  // Kept outside the receiving coroutine, so the last partial text survives when that coroutine is
  // dropped at the time limit.
  std::string partial;
  auto receive = receive_final(events_, partial);
  // This wait gets the full limit anew, however long the hand-over of Finalize took.
  auto received = co_await vesk_runtime::with_timeout(limit, std::move(receive));
  if (!received) {
    record_error(SpeechError{SpeechError::Timeout{limit}});
  } else if (!*received) {
    record_error(std::move(received->error()));
  } else {
    co_return FinishResult{std::move(**received), std::move(partial)};
  }
  // Both failing branches have recorded an error, so first_error_ is set here. The partial text
  // goes along, so the caller still has what was heard so far.
  co_return FinishResult{std::unexpected(*first_error_), std::move(partial)};
}

// Takes the session by value: the coroutine then owns the channel ends until Close has been handed
// over or the transport is gone.
boost::asio::awaitable<void> SpeechSession::close_in_background(SpeechSession session) {
  SessionCommand close{SessionCommand::Close{}};
  (void)co_await vesk_runtime::send(session.commands_, std::move(close));
}

void SpeechSession::close(SpeechSession session) {
  // Copied out first, because the session is moved into the background task below while this
  // handle is still needed to start it.
  vesk_runtime::Handle runtime = session.runtime_;
  if (!runtime.alive()) {
    // Falls back to the runtime the caller is running on, if there is one.
    if (auto current = vesk_runtime::Handle::current()) runtime = *current;
  }
  if (runtime.alive()) {
    runtime.spawn(close_in_background(std::move(session))).detach();
    return;
  }
  // No runtime to wait on: queue Close if there is room; dropping the session ends the task anyway.
  (void)session.commands_.try_send(SessionCommand{SessionCommand::Close{}});
}

// Success with an empty optional means that there is no idle connection, which is different from a
// failed attempt to make one.
boost::asio::awaitable<std::expected<std::optional<PreparedConnection>, SpeechError>> RealtimeService::preconnect(
    UtteranceContext, std::chrono::nanoseconds) {
  co_return std::optional<PreparedConnection>{};
}

// The inner block ends the connection's life before the error is returned, so the caller does not
// have to release it.
boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> RealtimeService::open_on_connection(
    PreparedConnection connection, UtteranceContext) {
  { PreparedConnection released = std::move(connection); }
  co_return std::unexpected(SpeechError{SpeechError::Unexpected{"no idle connection support"}});
}

}  // namespace murmel
