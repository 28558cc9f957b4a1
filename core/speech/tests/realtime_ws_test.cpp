/*
 * Runs the realtime client against a loopback WebSocket server, from choosing and building a
 * client through connect, upgrade and session to the transcriber that sends a whole recording. A
 * test scripts the server, opens a session, then compares the events and errors on the client side
 * or the frames the server recorded. The scripts wait for a number of client messages before they
 * answer, which fixes the order of the two sides without sleeps. Many tests give different limits
 * different values, so that the error or the elapsed time shows which limit ended the call.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <fmt/format.h>

#include <vector>

#include "core/speech/realtime_protocol.h"
#include "core/speech/session_transcriber.h"
#include "core/speech/tests/realtime_test_support.h"

namespace murmel::testing {
namespace {

using vesk_loopback::WsAwaitMessages;
using vesk_loopback::WsDropConnection;
using vesk_loopback::WsReceived;
using vesk_loopback::WsRefusal;
using vesk_loopback::WsSendBinary;
using vesk_loopback::WsSendClose;
using vesk_loopback::WsSendText;
using vesk_loopback::WsServer;
using vesk_loopback::WsServerOptions;

WsReceived text(std::string t) { return WsReceived{WsReceived::Kind::Text, std::move(t)}; }
WsReceived binary(std::string b) { return WsReceived{WsReceived::Kind::Binary, std::move(b)}; }

TEST(RealtimeBuildTest, ChoicesAndBaseUrls) {
  // Nothing connects in this test, so an empty runtime handle will do. The token cell is what
  // makes this context signed in; the signed-out one below has a null pointer in its place.
  const SpeechApiContext signed_in{"https://speech.test", make_token_cell("t"), {}};
  auto relay = build_realtime_client(SpeechChoice::make(SpeechService::OrbentRelay, "soniox/stt-rt-v5"), signed_in);
  ASSERT_TRUE(relay);
  EXPECT_EQ((*relay)->url(), "wss://speech.test/v1/realtime/transcription");
  EXPECT_EQ((*relay)->model(), "soniox/stt-rt-v5");
  EXPECT_EQ((*relay)->name(), "orbent");

  // The scheme is mapped from http to ws and from https to wss. A base with another scheme or none
  // is left as it is, and the path is still appended.
  EXPECT_EQ(realtime_url("http://127.0.0.1:9"), "ws://127.0.0.1:9/v1/realtime/transcription");
  EXPECT_EQ(realtime_url("speech.test"), "speech.test/v1/realtime/transcription");
  EXPECT_EQ(realtime_url("ftp://speech.test"), "ftp://speech.test/v1/realtime/transcription");

  EXPECT_EQ(build_realtime_client(SpeechChoice::make(SpeechService::MurmelFile, "m"), signed_in).error(),
            (BuildFailure{BuildFailure::NotRealtime{SpeechService::MurmelFile}}));
  const SpeechApiContext signed_out{"https://speech.test", nullptr, {}};
  EXPECT_EQ(build_realtime_client(SpeechChoice::make(SpeechService::Murmel, "m"), signed_out).error(),
            (BuildFailure{BuildFailure::NotSignedIn{SpeechService::Murmel}}));
  // The relay choice is built for OrbentRelay, but the failure names Murmel as the service to sign
  // in to.
  EXPECT_EQ(build_file_transcriber(SpeechChoice::make(SpeechService::OrbentRelay, "m"), signed_out, 1s).error(),
            (BuildFailure{BuildFailure::NotSignedIn{SpeechService::Murmel}}));

  auto realtime_file = build_file_transcriber(SpeechChoice::make(SpeechService::Murmel, "m"), signed_in, 2s);
  ASSERT_TRUE(realtime_file);
  // A realtime choice also works as a file transcriber: a SilenceGate around a SessionTranscriber.
  // The casts give null if that nesting changes, hence the asserts before use. The 2 s passed to
  // the builder must arrive as the connect limit of the inner object.
  auto* gate = dynamic_cast<SilenceGate*>(realtime_file->get());
  ASSERT_NE(gate, nullptr);
  auto* session = dynamic_cast<SessionTranscriber*>(gate->inner().get());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->connect_limit(), 2s);
  EXPECT_EQ(session->name(), "orbent");
}

using RealtimeConnectTest = RealtimeTest;

TEST_F(RealtimeConnectTest, FailuresOfTheConnectAndTheUpgrade) {
  boost::asio::io_context io;
  // The system completes TCP connections for a listening socket even when the program does not
  // accept them. The client therefore gets as far as sending its upgrade request and then waits
  // for an answer until its limit.
  boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});  // never accepts

  const std::string known = R"({"error":{"code":"rate_limited","message":"slow down"}})";
  // A known code, but the body is cut inside its JSON before the reader sees it.
  const std::string long_known = R"({"error":{"code":"rate_limited","message":")" + std::string(600, 'x') + "\"}}";
  struct Case {
    const char* name;
    std::optional<WsRefusal> refusal;  // none: the silent port
    SpeechError error;
  };
  // A known code in a readable body gives Reported. Otherwise 401 and 403 give Credentials with
  // the status line alone, and other statuses give Connect with the status and at most 500
  // characters of the body. The last case sends 9 MiB, past the 8 MiB in its name, and the status
  // must still decide.
  const Case cases[] = {
      {"the connect limit", std::nullopt, SpeechError{SpeechError::Timeout{200ms}}},
      {"a known code", WsRefusal{429, known, {}}, SpeechError{SpeechError::Reported{"rate_limited", "slow down"}}},
      {"a known code past 500 characters", WsRefusal{429, long_known, {}},
       SpeechError{SpeechError::Connect{"HTTP 429 Too Many Requests " + long_known.substr(0, 500)}}},
      {"401", WsRefusal{401, "who are you", {}}, SpeechError{SpeechError::Credentials{"HTTP 401 Unauthorized"}}},
      {"403 with an unknown code", WsRefusal{403, R"({"error":{"code":"nope"}})", {}},
       SpeechError{SpeechError::Credentials{"HTTP 403 Forbidden"}}},
      {"another status", WsRefusal{503, "busy", {}},
       SpeechError{SpeechError::Connect{"HTTP 503 Service Unavailable busy"}}},
      {"a 403 with a body past 8 MiB", WsRefusal{403, std::string(9 << 20, 'x'), {}},
       SpeechError{SpeechError::Credentials{"HTTP 403 Forbidden"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<WsServer> server;
    std::string base = fmt::format("http://127.0.0.1:{}", silent.local_endpoint().port());
    if (c.refusal) {
      WsServerOptions options;
      options.refusal = c.refusal;
      server.emplace(options);
      base = fmt::format("http://127.0.0.1:{}", server->port());
    }
    auto client = client_for(base);
    // Only the silent port needs the limit to pass; an answer gets time to arrive.
    auto opened = open(*client, {}, c.refusal ? std::chrono::nanoseconds(20s) : std::chrono::nanoseconds(200ms));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), c.error) << to_string(opened.error());
  }

  // No server is expected on port 1, so the connection is refused. Just the kind of error is
  // compared, because its text comes from the system.
  auto refused_port = client_for("http://127.0.0.1:1");
  auto opened = open(*refused_port, {}, 1s);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().is<SpeechError::Connect>()) << to_string(opened.error());
}

using RealtimeSessionTest = RealtimeTest;

// Sends the blocks one after another, waiting for room in the command channel, and stops at the
// first failure. The session is held by reference and must outlive the coroutine; run ensures that
// by blocking the caller.
boost::asio::awaitable<std::expected<void, SpeechError>> send_blocks(SpeechSession& session,
                                                                    std::vector<std::vector<std::int16_t>> blocks) {
  for (auto& block : blocks) {
    auto sent = co_await session.send_audio(std::move(block));
    if (!sent) co_return sent;
  }
  co_return std::expected<void, SpeechError>{};
}

TEST_F(RealtimeSessionTest, AudioFramesFinalizeAndAPoliteEnd) {
  // Five messages are session.start, three audio blocks and finalize. Both transcripts therefore
  // arrive after finish has asked for them, and the sixth message, session.close, comes later.
  WsServer server(scripted({WsAwaitMessages{5}, WsSendText{R"({"type":"transcript.partial","text":"hi"})"},
                            WsSendText{R"({"type":"transcript.final","text":"  hi there \n"})"}}));
  auto client = client_for(server);
  UtteranceContext context;
  context.dictation_header = "label-42";
  auto session = open(*client, context);
  ASSERT_TRUE(session) << to_string(session.error());
  EXPECT_EQ(session->dictation_header(), "label-42");

  // A block becomes one binary frame whatever its size. -2 goes out as fe ff, 0x0102 as 02 01, and
  // 320 samples of -1 as 640 bytes of ff.
  const std::vector<std::vector<std::int16_t>> blocks = {{1, -2}, {0x0102}, std::vector<std::int16_t>(320, -1)};
  ASSERT_TRUE(run(send_blocks(*session, blocks)));
  const FinishResult done = run(session->finish(5s));
  EXPECT_EQ(done.text, "hi there");
  EXPECT_EQ(done.partial, "hi");
  session = std::unexpected(SpeechError{});  // dropped with no event in flight

  // The server records on its own thread of events, so the test waits until the connection has
  // ended before it reads the record; earlier, the last message or the close frame could still be
  // missing.
  ASSERT_TRUE(server.wait_until([](const auto& cs) { return cs.size() == 1 && cs[0].ended; }));
  const auto record = server.connections()[0];
  ASSERT_TRUE(record.upgrade);
  EXPECT_EQ(record.upgrade->target, "/v1/realtime/transcription");
  std::vector<std::pair<std::string, std::string>> ours;
  // The upgrade also carries headers of the WebSocket handshake itself, such as a random key, so
  // just these three are picked out. They are compared in the order in which they were sent.
  for (const auto& [name, value] : record.upgrade->headers) {
    if (name == "authorization" || name == "sec-websocket-protocol" || name == "x-murmel-dictation") {
      ours.emplace_back(name, value);
    }
  }
  EXPECT_EQ(ours, (std::vector<std::pair<std::string, std::string>>{{"authorization", "Bearer tok"},
                                                                     {"sec-websocket-protocol", "orbent-realtime-v1"},
                                                                     {"x-murmel-dictation", "label-42"}}));
  // The start message is rebuilt from the same model and context rather than written out; its
  // exact text is the concern of the session start tests.
  const std::vector<WsReceived> expected = {
      text(session_start_text(build_session_start("soniox/stt-rt-v5", context))),
      binary(std::string("\x01\x00\xfe\xff", 4)),
      binary(std::string("\x02\x01", 2)),
      binary(std::string(640, '\xff')),
      text(R"({"type":"finalize"})"),
      text(R"({"type":"session.close"})"),
  };
  EXPECT_EQ(record.received, expected);
  ASSERT_TRUE(record.close);
  EXPECT_EQ(record.close->first, 1000);
}

TEST_F(RealtimeSessionTest, WhatTheServiceSendsBecomesTheSessionsEvents) {
  struct Case {
    const char* name;
    std::vector<vesk_loopback::WsStep> script;
    SessionEvent first;
  };
  // The ways to end stay distinguishable: a close frame gives its code and reason, one without
  // payload gives an empty text, and a lost stream gives "connection ended". In the case of
  // ignored messages the first three produce no event at all, so the first event read is already
  // the final text.
  const Case cases[] = {
      {"permission denied", {WsSendText{R"({"type":"error","code":"permission_denied","message":"m"})"}},
       SpeechError{SpeechError::Credentials{"m"}}},
      {"a close frame with code and reason", {WsSendClose{1000, "bye"}}, SpeechError{SpeechError::Closed{"1000 bye"}}},
      {"a close frame without payload", {WsSendClose{0, ""}}, SpeechError{SpeechError::Closed{""}}},
      {"the stream ends", {WsDropConnection{}}, SpeechError{SpeechError::Closed{"connection ended"}}},
      {"invalid JSON", {WsSendText{"{"}},
       SpeechError{SpeechError::Unexpected{"invalid JSON: EOF while parsing an object at line 1 column 2"}}},
      {"a binary frame", {WsSendBinary{"\x01\x02"}}, SpeechError{SpeechError::Unexpected{"unexpected binary frame"}}},
      {"ignored messages",
       {WsSendText{"[1]"}, WsSendText{R"({"text":"x"})"}, WsSendText{R"({"type":"other"})"},
        WsSendText{R"({"type":"transcript.final","text":"ok"})"}},
       final_text("ok")},
      {"session ended, and the session goes on",
       {WsSendText{R"({"type":"session.ended","reason":"idle"})"},
        WsSendText{R"({"type":"transcript.partial","text":"still here"})"}},
       SpeechError{SpeechError::Closed{"session ended: idle"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Waits for session.start before the scripted part begins. A connection dropped earlier could
    // make open fail, and the error would not arrive as a session event.
    std::vector<vesk_loopback::WsStep> script = {WsAwaitMessages{1}};
    script.insert(script.end(), c.script.begin(), c.script.end());
    WsServer server(scripted(script));
    auto client = client_for(server);
    auto session = open(*client);
    ASSERT_TRUE(session) << to_string(session.error());
    EXPECT_EQ(run(next_event(*session)), c.first);
    // This case is recognized by the start of its name, which must be kept if the case is renamed.
    // A session.ended message is reported as Closed but does not stop the reading, so the next
    // partial still arrives.
    if (std::string_view(c.name).starts_with("session ended")) {
      EXPECT_EQ(run(next_event(*session)), partial("still here"));
    }
  }
}

TEST_F(RealtimeSessionTest, OnlyPartialsBeforeTheLimitEndInTimeout) {
  // The two messages are session.start and finalize, so both partials come while finish is already
  // waiting. They update the partial text but do not end the wait.
  WsServer server(scripted({WsAwaitMessages{2}, WsSendText{R"({"type":"transcript.partial","text":"a"})"},
                            WsSendText{R"({"type":"transcript.partial","text":"ab"})"}}));
  auto client = client_for(server);
  auto session = open(*client);
  ASSERT_TRUE(session);
  const FinishResult done = run(session->finish(300ms));
  EXPECT_EQ(done.text, std::unexpected(SpeechError{SpeechError::Timeout{300ms}}));
  EXPECT_EQ(done.partial, "ab");
}

// Sends equal blocks until one is refused and returns that error. If all attempts are accepted it
// returns success, which the callers' comparisons treat as a failure.
boost::asio::awaitable<std::expected<void, SpeechError>> send_until_refused(SpeechSession& session, std::size_t block,
                                                                           int attempts) {
  for (int i = 0; i < attempts; ++i) {
    std::vector<std::int16_t> samples(block, 7);
    auto sent = co_await session.send_audio(std::move(samples));
    if (!sent) co_return sent;
    // Single samples are paced so that the client has time to notice a hang-up: 300 attempts at 10
    // ms last at least 3 s. Larger blocks go without a pause, since they are meant to fill the
    // socket buffers.
    co_await vesk_runtime::sleep_for(std::chrono::milliseconds(block == 1 ? 10 : 0));
  }
  co_return std::expected<void, SpeechError>{};
}

TEST_F(RealtimeSessionTest, ASendAfterTheServerHungUpFails) {
  WsServer server(scripted({WsAwaitMessages{1}, WsDropConnection{}}));
  auto client = client_for(server);
  auto session = open(*client);
  ASSERT_TRUE(session) << to_string(session.error());
  // The sender learns just that the transport has stopped. The cause was queued as an event before
  // that and can still be read afterwards, as the next check shows.
  EXPECT_EQ(run(send_until_refused(*session, 1, 300)),
            std::unexpected(SpeechError{SpeechError::Closed{"transport stopped"}}));
  EXPECT_EQ(run(next_event(*session)), SessionEvent(SpeechError{SpeechError::Closed{"connection ended"}}));
}

TEST_F(RealtimeSessionTest, AServerThatStopsReadingFailsTheSessionWithinItsLimit) {
  WsServerOptions options;
  options.stop_reading = true;
  WsServer server(options);
  auto client = client_for(server);
  // The limit given to open is also the one for a stalled frame later on, which is why the
  // expected event below speaks of 300ms.
  auto session = open(*client, {}, 300ms);
  ASSERT_TRUE(session) << to_string(session.error());
  // Blocks of 128 KiB until the socket buffers are full and a frame stalls past the limit; the
  // outer limit only keeps a broken build from hanging the suite.
  auto sending = send_until_refused(*session, 64 * 1024, 2000);
  // 2000 blocks of 128 KiB are 250 MiB, far more than the socket buffers take, so the sending has
  // to stall before the attempts run out. An empty result here means the outer 20 s passed.
  auto sent = run(vesk_runtime::with_timeout(20s, std::move(sending)));
  ASSERT_TRUE(sent) << "the session hung";
  EXPECT_EQ(*sent, std::unexpected(SpeechError{SpeechError::Closed{"transport stopped"}}));
  EXPECT_EQ(run(next_event(*session)), SessionEvent(SpeechError{SpeechError::Closed{"sending stalled for 300ms"}}));
}

// Runs ws_session_task directly instead of through a SpeechSession, so that the test can join the
// task and see when it ends. The peer has stopped reading and will not answer the close frame.
boost::asio::awaitable<bool> close_against_a_silent_peer(std::shared_ptr<RealtimeClient> client) {
  auto request = realtime_request(*client, {});
  auto connected = co_await ws_connect_request(vesk_websocket::WsClient::create().value(), std::move(request), 2s);
  if (!connected) co_return false;
  SessionChannels channels = make_session_channels();
  auto connection = std::make_shared<vesk_websocket::WsConnection>(std::move(*connected));
  // The 300 ms in the settings is the limit under test. The task owns the connection, the command
  // receiver and the event sender from here on; the test keeps the other two channel ends.
  auto handle = vesk_runtime::Handle::current()->spawn(ws_session_task(
      std::move(connection), std::move(channels.commands_rx), std::move(channels.events_tx), {{}, {}, 300ms}));
  { auto gone = std::move(channels.commands_tx); }  // session.close, then the close handshake
  // The client's own close limit is 5 s; the session's limit ends the task long before that.
  auto joined = co_await vesk_runtime::with_timeout(3s, handle.join());
  // Joining within 3 s rules out the client's 5 s limit as the reason for the end. Closed on the
  // event channel shows that the task has let go of its sender.
  co_return joined.has_value() && channels.events_rx.try_recv().error() == vesk::RecvError::Closed;
}

TEST_F(RealtimeSessionTest, AClosingHandshakeThePeerNeverAnswersEndsWithinTheLimit) {
  WsServerOptions options;
  options.stop_reading = true;
  WsServer server(options);
  EXPECT_TRUE(run(close_against_a_silent_peer(client_for(server))));
}

TEST_F(RealtimeSessionTest, APeerThatHoldsTheSocketAfterACloseOrABadFrameEndsTheSessionWithWhatWasRead) {
  struct Case {
    const char* name;
    std::string frame;
    SpeechError error;
  };
  // The first frame is a close with a payload of 5 bytes: 03 e8 is 1000, followed by "bye". Its
  // literal is split because b and e are hex digits and would otherwise join the escape before
  // them. The lengths 7 and 4 count header and payload together.
  const Case cases[] = {
      {"close 1000 bye", std::string("\x88\x05\x03\xe8" "bye", 7), SpeechError{SpeechError::Closed{"1000 bye"}}},
      {"text frame with RSV1", std::string("\xc1\x02hi", 4),
       SpeechError{SpeechError::Closed{"The WebSocket frame contained illegal reserved bits"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WsServerOptions options = scripted({vesk_loopback::WsSendRaw{c.frame}, vesk_loopback::WsHoldUntilDropped{}});
    // The server neither reads the client's close frame nor ends the TCP connection. Its lifetime
    // of 60 s is longer than the 20 s wait below, so its own end cannot make the test pass.
    options.stop_reading = true;
    options.lifetime = 60s;
    WsServer server(options);
    auto client = client_for(server);  // the client's close limit is its default, 5 s
    auto session = open(*client);
    ASSERT_TRUE(session) << to_string(session.error());
    // Waiting for the peer to end TCP would outlast this limit.
    EXPECT_EQ(run(next_event(*session, 20s)), SessionEvent(c.error));
  }
}

TEST_F(RealtimeSessionTest, SessionStartThatCannotBeSentIsAConnectFailure) {
  // A connection that is already over: the first frame fails.
  vesk_websocket::WsConnection gone;
  SessionStart start = build_session_start("m", {});
  // Until session.start has been sent there is no session to report through, so the failure is
  // returned to the caller, as a Connect error like other failures to open.
  auto started = run(start_session_task(std::move(gone), std::move(start), SessionTaskSettings{{}, {}, 1s},
                                        std::nullopt, runtime_->handle()));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), (SpeechError{SpeechError::Connect{"the connection is closed"}}));
}

TEST_F(RealtimeSessionTest, ARecordingThroughOneSessionGoesOutIn320SamplePieces) {
  // Six messages: session.start, four audio pieces and finalize. 1000 samples make three pieces of
  // 320, which is 960, and a last one of 40 that is sent short, without padding.
  WsServer server(scripted({WsAwaitMessages{6}, WsSendText{R"({"type":"transcript.final","text":"done"})"}}));
  SpeechApiContext api{fmt::format("http://127.0.0.1:{}", server.port()), make_token_cell("tok"),
                       runtime_->handle()};
  auto transcriber = build_file_transcriber(SpeechChoice::make(SpeechService::Murmel, "m"), api, 2s);
  ASSERT_TRUE(transcriber);
  const std::vector<std::int16_t> samples(1000, 1000);
  auto transcript = run((*transcriber)->transcribe(samples, {}, 5s));
  EXPECT_EQ(transcript, "done");

  ASSERT_TRUE(server.wait_until([](const auto& cs) { return cs.size() == 1 && cs[0].ended; }));
  const auto received = server.connections()[0].received;
  std::vector<std::size_t> sizes;
  std::vector<std::string> texts;
  for (const auto& r : received) {
    if (r.kind == WsReceived::Kind::Binary) sizes.push_back(r.data.size() / 2);
    // Thirty characters keep the long start message out of the comparison but leave the other two
    // whole: finalize has 19 characters and session.close 24.
    if (r.kind == WsReceived::Kind::Text) texts.push_back(r.data.substr(0, 30));
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{320, 320, 320, 40}));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], R"({"type":"finalize"})");
  EXPECT_EQ(texts[2], R"({"type":"session.close"})");
  EXPECT_EQ(received.back(), text(R"({"type":"session.close"})"));
}

TEST_F(RealtimeSessionTest, ATranscriberReadsPartialsWhileItSendsAndEndsWithTheFinalText) {
  // More partial texts than the event channel holds arrive while far more pieces than the command
  // channel holds still wait to go out (a minute of speech): read nowhere, they would stall both
  // sides until the budget.
  constexpr std::size_t pieces = 3000;
  std::vector<vesk_loopback::WsStep> script{WsAwaitMessages{1}};
  // These follow session.start at once and do not wait for audio, so they pile up while the pieces
  // are still going out. The doubled braces are how fmt writes a literal brace.
  for (int i = 0; i < 200; ++i) {
    script.push_back(WsSendText{fmt::format(R"({{"type":"transcript.partial","text":"p{}"}})", i)});
  }
  // That is 1 + 3000 + 1 = 3002 messages. The final text is held back until the last piece and
  // finalize have arrived, so the call cannot succeed with part of the audio unsent.
  script.push_back(WsAwaitMessages{1 + pieces + 1});  // session.start, the audio, finalize
  script.push_back(WsSendText{R"({"type":"transcript.final","text":"all of it"})"});
  // The server stops by itself after its lifetime, leaving the connection open and silent; the
  // call may take most of its budget on a loaded machine, so the server has to outlive that budget.
  constexpr auto budget = 60s;
  WsServerOptions options = scripted(script);
  options.lifetime = budget + 30s;
  WsServer server(options);
  SpeechApiContext api{fmt::format("http://127.0.0.1:{}", server.port()), make_token_cell("tok"),
                       runtime_->handle()};
  auto transcriber = build_file_transcriber(SpeechChoice::make(SpeechService::Murmel, "m"), api, 5s);
  ASSERT_TRUE(transcriber);
  // With pieces of 320 samples this is 960000 samples, or 60 s at the 16000 samples per second
  // announced in session.start.
  const std::vector<std::int16_t> samples(pieces * SESSION_TRANSCRIBER_PIECE, 1000);
  auto transcript = run((*transcriber)->transcribe(samples, {}, budget));
  ASSERT_TRUE(transcript) << to_string(transcript.error());
  EXPECT_EQ(*transcript, "all of it");
}

TEST_F(RealtimeSessionTest, TheTranscribersBudgetCoversTheWholeCall) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});  // never accepts
  auto client = client_for(fmt::format("http://127.0.0.1:{}", silent.local_endpoint().port()));
  SessionTranscriber transcriber(client, 2s);  // the budget runs out first, while connecting
  const std::vector<std::int16_t> samples(640, 1000);
  // The error names the 200 ms of the whole call, not the 2 s connect limit, which shows that
  // connecting is already charged to the budget.
  EXPECT_EQ(run(transcriber.transcribe(samples, {}, 200ms)),
            std::unexpected(SpeechError{SpeechError::Timeout{200ms}}));
}

}  // namespace
}  // namespace murmel::testing
