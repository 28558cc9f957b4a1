// The server-sent-event reader of streamed responses, the answer budget, the length screen of
// answers and the error texts, all on plain text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cleanup/cleanup_client.h"

namespace murmel {
namespace {

using Outcome = ResponseEventReader::Outcome;

// The text goes into the JSON as it is, without escaping, so callers must pass text free of
// quotes, backslashes and control characters. The closing blank line is what ends the event.
std::string delta(std::string_view text) {
  return "data: {\"type\":\"response.output_text.delta\",\"delta\":\"" + std::string(text) + "\"}\n\n";
}
// Tests cut this string or append it to other events, so it carries its own blank line.
const std::string kCompleted = "data: {\"type\":\"response.completed\",\"response\":{}}\n\n";

// Feeds the chunks in order; the first outcome, or StreamEnded when the chunks run out first.
Outcome read_stream(const std::vector<std::string>& chunks) {
  ResponseEventReader reader;
  for (const std::string& chunk : chunks) {
    // An empty result from feed means that more data is needed. The first outcome ends the loop,
    // and the remaining chunks are never fed.
    if (auto outcome = reader.feed(chunk)) return *outcome;
  }
  // Running out of chunks is turned into the same error a caller would report when the connection
  // closes early.
  return std::unexpected(ResponseEventReader::ended());
}

// `line` repeated until the text has at least `size` bytes.
std::string repeated(std::string_view line, std::size_t size) {
  // The line is added whole, so the result may overshoot: 8-byte lines asked to reach 4194305
  // bytes give 4194312. The line must not be empty, or the loop would never end.
  std::string out;
  while (out.size() < size) out += line;
  return out;
}

Outcome service_error(std::string code, std::string message) {
  return std::unexpected(CleanupError{CleanupError::Service{std::move(code), std::move(message)}});
}

TEST(ResponseEventReader, Streams) {
  struct Case {
    std::string name;
    std::vector<std::string> chunks;
    Outcome expected;
  };
  const std::string crlf_delta = "data: {\"type\":\"response.output_text.delta\",\"delta\":\"Hi\"}\r\n\r\n";
  // Splits are placed at awkward spots: inside a JSON string, between the two newlines of a
  // separator, and between the CR and LF of one line end. In the case cut by one byte the
  // completed event lacks its blank line, so it never counts. The column in the JSON error is
  // counted from the brace, after the "data: " prefix has been removed.
  const std::vector<Case> cases = {
      {"deltas are joined and trimmed", {delta(" Hello"), delta(" world "), kCompleted}, std::string("Hello world")},
      {"all events in one chunk", {delta("a") + delta("b") + kCompleted}, std::string("ab")},
      {"an event split across chunks", {"data: {\"type\":\"response.output_te", "xt.delta\",\"delta\":\"x\"}\n",
                                        "\n" + kCompleted}, std::string("x")},
      {"CRLF separators", {crlf_delta, "data: {\"type\":\"response.completed\"}\r\n\r\n"}, std::string("Hi")},
      {"a CRLF separator split between chunks", {crlf_delta.substr(0, crlf_delta.size() - 3), "\n\r\n", kCompleted},
       std::string("Hi")},
      {"data spread over several lines", {"data: {\"type\":\ndata:   \"response.output_text.delta\",\ndata:\"delta\":"
                                          "\"y\"}\n\n", kCompleted}, std::string("y")},
      {"other fields, comments and unknown types are skipped",
       {": keep-alive\n\n", "event: response.created\ndata: {\"type\":\"response.created\"}\n\n",
        "data: {\"type\":7}\n\n", "data: [1,2]\n\n", "data: {\"type\":\"response.output_text.delta\",\"delta\":5}\n\n",
        delta("z"), kCompleted},
       std::string("z")},
      {"[DONE] is skipped and the stream still needs its completed event", {delta("a"), "data: [DONE]\n\n"},
       std::unexpected(ResponseEventReader::ended())},
      {"deltas without a completed event are not used", {delta("Hello"), delta(" world")},
       std::unexpected(ResponseEventReader::ended())},
      {"an unfinished event at the end is discarded", {delta("a"), kCompleted.substr(0, kCompleted.size() - 1)},
       std::unexpected(ResponseEventReader::ended())},
      {"no deltas at all gives an empty answer", {kCompleted}, std::string()},
      {"failed with an error object",
       {delta("a"), "data: {\"type\":\"response.failed\",\"response\":{\"error\":{\"code\":\"server_error\","
                    "\"message\":\"boom\"}}}\n\n"},
       service_error("server_error", "boom")},
      {"failed without an error object", {"data: {\"type\":\"response.failed\"}\n\n"}, service_error("", "")},
      {"incomplete with a non-string code", {"data: {\"type\":\"response.incomplete\",\"response\":{\"error\":"
                                             "{\"code\":3,\"message\":\"too long\"}}}\n\n"},
       service_error("", "too long")},
      {"an event that is not JSON", {delta("a"), "data: {oops\n\n", kCompleted},
       std::unexpected(CleanupError{CleanupError::Request{"invalid event: key must be a string at line 1 column 2"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome actual = read_stream(c.chunks);
    // Both sides must agree on success before either is dereferenced. The message prints whichever
    // the reader gave, answer or error.
    ASSERT_EQ(actual.has_value(), c.expected.has_value()) << (actual ? *actual : to_string(actual.error()));
    if (actual) {
      EXPECT_EQ(*actual, *c.expected);
    } else {
      // Errors are compared through their texts, which also pins the wording shown for each kind.
      EXPECT_EQ(to_string(actual.error()), to_string(c.expected.error()));
    }
  }
}

TEST(ResponseEventReader, AnEventThatGrowsPastItsLimitFailsAndOneJustUnderItCounts) {
  constexpr std::size_t limit = ResponseEventReader::MAX_EVENT_BYTES;
  const std::string head = "data: {\"type\":\"response.output_text.delta\",\"delta\":\"";
  const std::string tail = "\"}\n\n";
  // The filler is sized so that head, filler and tail together take exactly the limit, separator
  // included.
  const std::string under = head + std::string(limit - head.size() - tail.size(), 'a') + tail;
  struct Case {
    const char* name;
    std::string stream;
    bool fails;
  } cases[] = {
      {"data lines without a blank line", repeated("data: x\n", limit + 1), true},
      {"an event of the limit with its separator", under + kCompleted, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In 1 KiB pieces, as a slow stream delivers them.
    ResponseEventReader reader;
    std::optional<Outcome> outcome;
    // The loop stops at the first outcome, so the failing stream need not be fed to its end. In
    // the other case the large event fills exactly 4096 pieces, and the completed event arrives in
    // a piece of its own.
    for (std::size_t at = 0; at < c.stream.size() && !outcome; at += 1024) {
      outcome = reader.feed(std::string_view(c.stream).substr(at, 1024));
    }
    ASSERT_TRUE(outcome);
    if (c.fails) {
      ASSERT_FALSE(outcome->has_value());
      EXPECT_EQ(to_string(outcome->error()), "cleanup request failed: invalid event: no end within 4194304 bytes");
    } else {
      ASSERT_TRUE(outcome->has_value()) << to_string(outcome->error());
      // The answer is the filler alone: 4194304 less 52 bytes of head and 4 of tail, so 4194248
      // characters, none lost between pieces.
      EXPECT_EQ(outcome->value().size(), limit - head.size() - tail.size());
    }
  }
}

TEST(ResponseEventReader, InvalidUtf8InADeltaBecomesReplacementCharacters) {
  // The bytes of one event are decoded with U+FFFD for what is not UTF-8, before the JSON is read.
  const Outcome outcome = read_stream({"data: {\"type\":\"response.output_text.delta\",\"delta\":\"a\xff" "b\"}\n\n",
                                       kCompleted});
  ASSERT_TRUE(outcome.has_value());
  // The single bad byte becomes the three bytes of U+FFFD, and its neighbours survive. The literal
  // is split because b is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(*outcome, "a\xEF\xBF\xBD" "b");
}

TEST(ResponseEventReader, TakesNothingAfterItsOutcome) {
  ResponseEventReader reader;
  // The delta behind the completed event sits in the same chunk, so the reader has to stop in the
  // middle of its buffer.
  EXPECT_TRUE(reader.feed(delta("a") + kCompleted + delta("b")).has_value());
  // This has_value asks the optional, not the outcome: a finished reader reports nothing at all,
  // not even an error.
  EXPECT_FALSE(reader.feed(kCompleted).has_value());
}

TEST(CleanupError, Texts) {
  const std::vector<std::pair<CleanupError, std::string>> cases = {
      {{CleanupError::Request{"Couldn't connect to server"}}, "cleanup request failed: Couldn't connect to server"},
      {{CleanupError::Status{429, "slow down"}}, "cleanup service returned HTTP 429: slow down"},
      {{CleanupError::Service{"rate_limited", "later"}}, "cleanup service reported rate_limited: later"},
      {{CleanupError::StreamEnded{}}, "cleanup stream ended before the response completed"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

// Counts pieces, where repeated above counts bytes.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(MaxOutputTokens, ThreePerCharacterPlus256UpTo4096) {
  // Five characters give 5 * 3 + 256 = 271. Ten Han characters take 30 bytes but still give 286.
  // 1280 characters reach 4096 exactly, and 2000 would give 6256 but are held at 4096.
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"", 256},
      {"hello", 271},
      {repeat("字", 10), 286},  // characters, not bytes
      {repeat("a", 1279), 4093},
      {repeat("a", 1280), 4096},
      {repeat("a", 2000), 4096},
  };
  for (const auto& [text, tokens] : cases) EXPECT_EQ(max_output_tokens(text), tokens) << text.size();
}

TEST(ModelOutputScreen, AllowsAFifthMoreUnitsAndAtLeastFour) {
  auto words = [](std::size_t n) { return repeat("w ", n); };
  struct Case {
    std::size_t in, out;
    bool accepted;
  };
  // The allowance is the larger of a fifth of the input and four units: 10 words allow 14, as a
  // fifth would add only 2, while 50 allow 60. Shorter output passes, even an empty one.
  const std::vector<Case> cases = {
      {10, 14, true}, {10, 15, false}, {50, 60, true}, {50, 61, false},
      {0, 4, true},   {0, 5, false},   {50, 0, true},  {50, 49, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model_output_accepted(words(c.in), words(c.out)), c.accepted) << c.in << " -> " << c.out;
  }
  // Han characters count one unit each.
  EXPECT_TRUE(model_output_accepted(repeat("字", 10), repeat("字", 14)));
  // Without spaces, a count of words would see one unit on both sides and accept this pair.
  EXPECT_FALSE(model_output_accepted(repeat("字", 10), repeat("字", 15)));
}

}  // namespace
}  // namespace murmel
