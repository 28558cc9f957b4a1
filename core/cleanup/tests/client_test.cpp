// The streamed responses request against loopback servers: what is sent, and how replies end.
#include <string>

#include <gtest/gtest.h>

#include "core/cleanup/cleanup_client.h"
#include "core/cleanup/tests/cleanup_test_support.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;
using cleanup_test::answer_reply;
using cleanup_test::sse_completed;
using cleanup_test::sse_delta;
using vesk_loopback::HttpReply;
using vesk_loopback::HttpServer;

using Result = std::expected<std::string, CleanupError>;

// Runs one request to its end on the test's thread. The value() call unwraps block_on's own
// result; what remains is the client's answer or error.
struct CleanupClientTest : cleanup_test::RuntimeFixture {
  Result ask(std::shared_ptr<const CleanupClient> client, CleanupPrompt prompt,
             std::optional<std::string> dictation_header = std::nullopt, std::uint32_t tokens = 300) {
    return runtime->block_on(cleanup_via_responses(std::move(client), std::move(prompt), std::move(dictation_header),
                                                   tokens))
        .value();
  }
  // Folds answer and error into one string, so a failed comparison shows the error's text.
  static std::string text_of(const Result& result) { return result ? *result : to_string(result.error()); }
};

TEST_F(CleanupClientTest, SendsACompactSortedBodyWithTheAccountAndDictationHeaders) {
  // The one listed reply serves both requests below. Its deltas join to " Hello world ", and the
  // outer spaces are trimmed when the stream completes.
  HttpServer server({.replies = {vesk_loopback::sse_reply({sse_delta(" Hello"), sse_delta(" world "), sse_completed()})}});
  auto client = client_for(server, "deepseek/deepseek-v4.1-flash");
  EXPECT_EQ(client->base_url, server.url(""));

  // Newlines and quotes must arrive escaped in the JSON, while the Chinese characters stay plain
  // UTF-8.
  const CleanupPrompt prompt{"Be brief.\nReally.", "<q>\n\"why\" 為什麼\n</q>"};
  EXPECT_EQ(text_of(ask(client, prompt, std::string("murmel-a1b2-42"), 262)), "Hello world");

  token->set("tok-2");  // a refreshed token is used by the next request
  EXPECT_EQ(text_of(ask(client, prompt)), "Hello world");

  const auto requests = server.requests();
  // An assertion, because the code below indexes both requests.
  ASSERT_EQ(requests.size(), 2u);
  const auto& first = requests[0];
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.target, "/v1/responses");
  // Compared as one string, so key order and the absence of spaces count. The prompt version is
  // spelled out, so raising CLEANUP_PROMPT_VERSION means changing this text.
  EXPECT_EQ(first.body,
            "{\"input\":[{\"content\":\"<q>\\n\\\"why\\\" 為什麼\\n</q>\",\"role\":\"user\"}],"
            "\"instructions\":\"Be brief.\\nReally.\",\"max_output_tokens\":262,"
            "\"metadata\":{\"prompt_version\":\"2026-09-26.1\"},\"model\":\"deepseek/deepseek-v4.1-flash\","
            "\"store\":false,\"stream\":true}");
  EXPECT_EQ(first.header("authorization"), "Bearer tok-1");
  EXPECT_EQ(first.header("x-murmel-dictation"), "murmel-a1b2-42");
  EXPECT_EQ(first.header("content-type"), "application/json");

  EXPECT_EQ(requests[1].header("authorization"), "Bearer tok-2");
  EXPECT_EQ(requests[1].header("x-murmel-dictation"), std::nullopt);
}

TEST_F(CleanupClientTest, AnInvalidDictationHeaderFailsBeforeAnythingIsSent) {
  HttpServer server({.replies = {answer_reply("never")}});
  auto client = client_for(server);
  // A line break cannot be part of a header value, so the request fails while it is being built.
  const Result result = ask(client, {"i", "x"}, std::string("id\r\nx-injected: 1"));
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(std::holds_alternative<CleanupError::Request>(result.error().kind));
  EXPECT_TRUE(text_of(result).starts_with("cleanup request failed: ")) << text_of(result);
  EXPECT_EQ(text_of(result).find("x-injected"), std::string::npos) << "the header value is never quoted";
  // There is no event to wait for when nothing should happen, so a stray connection gets 50 ms to
  // show up.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(server.connections().empty());
}

TEST_F(CleanupClientTest, AnErrorStatusKeepsTheFirst300CharactersOfTheBody) {
  std::string body;
  // "é" takes two bytes in UTF-8. The 300 characters kept are therefore 600 bytes, and a limit
  // counted in bytes would keep 150 of them.
  for (int i = 0; i < 1000; ++i) body += "é";
  HttpServer server({.replies = {HttpReply{.status = 429, .body = body}}});
  const Result result = ask(client_for(server), {"i", "x"});
  ASSERT_FALSE(result.has_value());
  std::string kept;
  for (int i = 0; i < 300; ++i) kept += "é";
  EXPECT_EQ(result.error(), (CleanupError{CleanupError::Status{429, kept}}));
}

TEST_F(CleanupClientTest, HowAStreamCanEnd) {
  struct Case {
    std::string name;
    HttpReply reply;
    std::string expected;
  };
  // A body broken off in transport is a Request error, whereas a body that ends properly without
  // response.completed is StreamEnded.
  HttpReply cut = vesk_loopback::sse_reply({sse_delta("Hello")});
  cut.cut_body = true;
  // The byte 0xFF cannot occur in UTF-8; the error text carries U+FFFD (EF BF BD) in its place.
  HttpReply invalid_utf8_error{.status = 500, .body = "bad \xff byte"};
  const std::vector<Case> cases = {
      {"completed", answer_reply("  fine  "), "fine"},
      {"closed after deltas without completed", vesk_loopback::sse_reply({sse_delta("Hello"), sse_delta(" world")}),
       "cleanup stream ended before the response completed"},
      {"a body cut off", cut, "cleanup request failed: "},
      {"an error body that is not UTF-8", invalid_utf8_error,
       "cleanup service returned HTTP 500: bad \xEF\xBF\xBD byte"},
      {"the service reports a failure",
       vesk_loopback::sse_reply({sse_delta("Hel"),
                                 "data: {\"type\":\"response.incomplete\",\"response\":{\"error\":{\"code\":"
                                 "\"max_output_tokens\",\"message\":\"budget spent\"}}}\n\n"}),
       "cleanup service reported max_output_tokens: budget spent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.replies = {c.reply}});
    const std::string text = text_of(ask(client_for(server), {"i", "x"}));
    // A prefix is enough because the text after "cleanup request failed: " comes from the
    // transport.
    EXPECT_TRUE(text.starts_with(c.expected)) << text;
  }
}

// 200 MB answers that must not be read whole: an error body, of which 300 characters are kept,
// and an event stream whose one event never ends. The server makes the body as it writes it and
// counts what it handed over before the client hung up: the client can hold no more than that.
TEST_F(CleanupClientTest, HugeErrorBodiesAndEndlessEventsAreNotReadWhole) {
  constexpr std::size_t huge = 200'000'000;
  // 32 MiB is 33,554,432 bytes: well above the 4 MiB event limit, which leaves room for data in
  // socket buffers, and far below the 200,000,000 bytes on offer.
  constexpr std::size_t bound = 32u << 20;
  std::string kept;
  // Two characters repeated 150 times make the 300 that an error keeps.
  for (int i = 0; i < 150; ++i) kept += "é-";
  // The line ends in a single newline, so repeating it does not form the blank line that would
  // close the event.
  HttpReply event_stream{.headers = {{"Content-Type", "text/event-stream"}}, .body = "data: xxxxxxxxxxxxxxxx\n"};
  event_stream.flood_bytes = huge;
  HttpReply error_body{.status = 500, .body = "é-"};
  error_body.flood_bytes = huge;
  struct Case {
    const char* name;
    HttpReply reply;
    CleanupError error;
  } cases[] = {
      {"a 500 answer", error_body, CleanupError{CleanupError::Status{500, kept}}},
      {"one event without end", event_stream,
       CleanupError{CleanupError::Request{"invalid event: no end within 4194304 bytes"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.replies = {c.reply}});
    const Result result = ask(client_for(server), {"i", "x"});
    ASSERT_FALSE(result.has_value());
    // The number in the expected event error is MAX_EVENT_BYTES: 4 * 1024 * 1024 = 4194304.
    EXPECT_EQ(result.error(), c.error) << text_of(result);
    // The count is read after the connection has ended, as it could still grow before that.
    ASSERT_TRUE(server.wait_until([](auto&, auto& conns) { return !conns.empty() && conns[0].ended; }));
    EXPECT_LT(server.connections()[0].flood_written, bound);
  }
}

TEST_F(CleanupClientTest, ARefusedConnectionIsARequestError) {
  // client_for returns a client that is const, so a copy is made to change its address. The copy
  // shares the HTTP client and the token cell.
  auto client = std::make_shared<CleanupClient>(*client_for(HttpServer{}));
  client->base_url = "http://127.0.0.1:" + std::to_string(vesk_loopback::refused_port());
  const Result result = ask(client, {"i", "x"});
  ASSERT_FALSE(result.has_value());
  // Checks the kind alone, since the wording of a refused connection depends on the platform.
  EXPECT_TRUE(std::holds_alternative<CleanupError::Request>(result.error().kind)) << text_of(result);
}

}  // namespace
}  // namespace murmel
