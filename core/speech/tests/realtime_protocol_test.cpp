/*
 * Checks the conversions of the realtime protocol without a connection: service JSON into session
 * events, close reasons into text, and samples into audio bytes. The message table runs against
 * one list of terms and one context text, which come into play for the final texts, where an echo
 * of the context is blanked.
 */
#include "core/speech/realtime_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/speech/tests/transcript_events.h"

namespace murmel {
namespace {

using testing::final_text;
using testing::partial;

SessionEvent error(SpeechError::Kind kind) { return SpeechError{std::move(kind)}; }

TEST(RealtimeProtocolTest, ServiceMessagesBecomeEvents) {
  // The term has spaces around it, yet the final text without them still counts as that term and
  // is kept.
  const std::vector<std::string> terms = {" Dear colleagues of mine "};
  // Both "thank you" (9 characters) and "colleagues of mine" (18) occur in here; the first is
  // short enough to stay, the second is blanked.
  const std::string context_text = "window title\nDear colleagues of mine, thank you";
  struct Case {
    const char* message;
    // No value means the message is ignored: it is not an object, has no string as its type, or
    // has an unknown type. Broken JSON is an error instead, placed one column past the end: 8
    // characters give column 9.
    std::optional<SessionEvent> event;
  };
  const Case cases[] = {
      {R"({"type":"transcript.partial","text":" hello "})", partial(" hello ")},
      {R"({"type":"transcript.partial"})", partial("")},
      {R"({"type":"transcript.partial","text":7})", partial("")},
      {R"({"type":"transcript.final","text":"  word \n"})", final_text("word")},
      // An echo of the context of more than 11 characters is screened out, unless it is a term.
      {R"({"type":"transcript.final","text":" thank you "})", final_text("thank you")},
      {R"({"type":"transcript.final","text":"colleagues of mine"})", final_text("")},
      {R"({"type":"transcript.final","text":"Dear colleagues of mine"})", final_text("Dear colleagues of mine")},
      {R"({"type":"session.ended","reason":"idle"})", error(SpeechError::Closed{"session ended: idle"})},
      {R"({"type":"session.ended"})", error(SpeechError::Closed{"session ended: "})},
      {R"({"type":"error","code":"permission_denied","message":"m"})", error(SpeechError::Credentials{"m"})},
      {R"({"type":"error","code":"unauthenticated","message":"who"})", error(SpeechError::Credentials{"who"})},
      {R"({"type":"error","code":"rate_limited","message":"slow"})",
       error(SpeechError::Reported{"rate_limited", "slow"})},
      {R"({"type":"error","message":"m"})", error(SpeechError::Reported{"", "m"})},
      {R"(["transcript.final"])", std::nullopt},
      {R"({"text":"no type"})", std::nullopt},
      {R"({"type":5})", std::nullopt},
      {R"({"type":"transcript.words","text":"x"})", std::nullopt},
      {"{\"type\":", error(SpeechError::Unexpected{"invalid JSON: EOF while parsing a value at line 1 column 9"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(parse_service_message(c.message, terms, context_text), c.event);
  }
}

TEST(RealtimeProtocolTest, CloseReasonTexts) {
  EXPECT_EQ(close_reason_text(vesk_websocket::CloseReason{1000, "done"}), "1000 done");
  EXPECT_EQ(close_reason_text(vesk_websocket::CloseReason{4001, ""}), "4001 ");
  EXPECT_EQ(close_reason_text(std::nullopt), "");
}

TEST(RealtimeProtocolTest, AudioIsLittleEndianWithoutHeader) {
  const std::vector<std::int16_t> samples = {0, 1, -1, 0x1234, -32768, 32767};
  // Two bytes per sample, low byte first: 0x1234 becomes 34 12 and -32768 becomes 00 80. The
  // length 12 is passed because the literal holds zero bytes, at which a plain C string would end.
  EXPECT_EQ(audio_frame(samples), std::string("\x00\x00\x01\x00\xff\xff\x34\x12\x00\x80\xff\x7f", 12));
  EXPECT_EQ(audio_frame({}), "");
}

}  // namespace
}  // namespace murmel
