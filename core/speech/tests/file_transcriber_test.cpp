#include "core/speech/file_transcriber.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/flac/encode_flac.h"
#include "core/speech/openai_file.h"
#include "framework/base/clock.h"
#include "framework/loopback/http_server.h"
#include "framework/runtime/runtime.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;
using vesk_loopback::HttpReply;
using vesk_loopback::HttpServer;
using vesk_loopback::HttpServerOptions;
using Result = std::expected<std::string, SpeechError>;

// Counts the calls that reach it and answers "heard".
class CountingTranscriber final : public FileTranscriber {
 public:
  std::string name() const override { return "counting"; }
  void warm() override {}
  boost::asio::awaitable<Result> transcribe(std::span<const std::int16_t>, UtteranceContext,
                                            std::chrono::nanoseconds) override {
    ++calls;
    co_return std::string("heard");
  }
  std::atomic<int> calls{0};
};

struct Runtime : ::testing::Test {
  Runtime() {
    auto rt = vesk_runtime::Runtime::start();
    if (!rt) throw std::runtime_error(rt.error());
    runtime.emplace(std::move(*rt));
  }
  Result run(FileTranscriber& t, const std::vector<std::int16_t>& samples, UtteranceContext context = {},
             std::chrono::nanoseconds budget = 10s) {
    return runtime->block_on(t.transcribe(samples, std::move(context), budget)).value();
  }
  std::optional<vesk_runtime::Runtime> runtime;
};

using SilenceGateTest = Runtime;

TEST_F(SilenceGateTest, OnlyRecordingsWithALoudWindowReachTheService) {
  std::vector<std::int16_t> last_alone(321, 0);
  last_alone[320] = 66;  // the second window holds this one sample: RMS 66
  std::vector<std::int16_t> at_threshold(960, 65);  // RMS 65 in every window: not above
  std::vector<std::int16_t> alternating(640);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? -66 : 66;
  struct Case {
    std::string name;
    std::vector<std::int16_t> samples;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"empty", {}, false},
      {"digital silence", std::vector<std::int16_t>(16000, 0), false},
      {"at the threshold", at_threshold, false},
      {"just above it", std::vector<std::int16_t>(320, 66), true},
      {"short loud remainder", last_alone, true},
      {"negative samples count as loud", alternating, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto inner = std::make_shared<CountingTranscriber>();
    SilenceGate gate(inner);
    const Result result = run(gate, c.samples);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.sent ? "heard" : "");
    EXPECT_EQ(inner->calls, c.sent ? 1 : 0);
  }
}

// One part of a multipart/form-data body as the server received it.
struct FormPart {
  std::string name;
  std::optional<std::string> file_name;
  std::optional<std::string> content_type;
  std::string data;
};

std::optional<std::string> attribute(std::string_view headers, std::string_view key) {
  const std::string marker = std::string(key) + "=\"";
  const auto at = headers.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const auto from = at + marker.size();
  return std::string(headers.substr(from, headers.find('"', from) - from));
}

std::vector<FormPart> parse_form(const vesk_loopback::HttpRequestRecord& request) {
  const std::string type = request.header("content-type").value_or("");
  const std::string boundary = "--" + type.substr(type.find("boundary=") + 9);
  std::vector<FormPart> parts;
  const std::string& body = request.body;
  std::size_t at = body.find(boundary);
  while (at != std::string::npos) {
    const std::size_t start = at + boundary.size();
    if (body.compare(start, 2, "--") == 0) break;
    const std::size_t head_end = body.find("\r\n\r\n", start);
    const std::size_t next = body.find("\r\n" + boundary, head_end);
    const std::string_view headers(body.data() + start, head_end - start);
    FormPart part;
    part.name = attribute(headers, "name").value_or("");
    part.file_name = attribute(headers, "filename");
    if (const auto ct = headers.find("Content-Type: "); ct != std::string_view::npos)
      part.content_type = std::string(headers.substr(ct + 14, headers.find("\r\n", ct) - ct - 14));
    part.data = body.substr(head_end + 4, next - head_end - 4);
    parts.push_back(std::move(part));
    at = next == std::string::npos ? next : next + 2;
  }
  return parts;
}

SpeechLanguage file_language(std::string code) {
  SpeechLanguage row;
  row.tag = code;
  row.hints[0] = ServiceHint{code, std::nullopt, SpeechService::Murmel};
  row.hints[1] = ServiceHint{code, std::nullopt, SpeechService::MurmelFile};
  return row;
}

std::vector<std::int16_t> speech(std::size_t n = 8000) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>((i * 7919) % 4001) - 2000;
  return s;
}

struct Upload : Runtime {
  std::shared_ptr<OpenAiFileTranscriber> transcriber(const HttpServer& server, std::string model,
                                                     std::shared_ptr<const vesk::Clock> clock = vesk::system_clock()) {
    auto client = vesk_net::HttpClient::create(runtime->handle(), file_transcription_client_options());
    if (!client) throw std::runtime_error(client.error());
    return std::make_shared<OpenAiFileTranscriber>(std::move(model), server.url(""), *client, token,
                                                   runtime->handle(), std::move(clock));
  }
  SharedTokenCell token = make_token_cell("secret-token");
};

TEST_F(Upload, FormPartsForLanguageListAndOtherModels) {
  const std::vector<std::string> terms = {"  <Murmel>\n", "<> ", "Kafka", "Kafka"};
  struct Case {
    std::string model;
    std::vector<std::string> codes;
    // name=value of every part after the file part, in order.
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {"openai/gpt-transcribe", {"en", "yue"},
       {"model=openai/gpt-transcribe", "languages[]=en", "languages[]=yue", "keywords[]=Murmel", "keywords[]=Kafka",
        "keywords[]=Kafka", "prompt=App: Notes."}},
      {"gpt-live-transcribe", {"en"},
       {"model=gpt-live-transcribe", "languages[]=en", "keywords[]=Murmel", "keywords[]=Kafka", "keywords[]=Kafka",
        "prompt=App: Notes."}},
      {"whisper-large", {"en"},
       {"model=whisper-large", "language=en", "prompt=Vocabulary: Murmel, Kafka. App: Notes."}},
      {"whisper-large", {"yue"}, {"model=whisper-large", "prompt=Vocabulary: Murmel, Kafka. App: Notes."}},
      {"whisper-large", {"en", "fr"}, {"model=whisper-large", "prompt=Vocabulary: Murmel, Kafka. App: Notes."}},
  };
  const std::vector<std::int16_t> samples = speech();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model + " " + std::to_string(c.codes.size()));
    HttpServer server({.replies = {HttpReply{.status = 200, .body = R"({"text":"ok"})"}}});
    UtteranceContext context{.vocabulary_terms = terms, .app_name = "Notes", .dictation_header = "murmel-42"};
    for (const std::string& code : c.codes) context.languages.push_back(file_language(code));
    auto t = transcriber(server, c.model);
    const Result result = run(*t, samples, context);
    ASSERT_TRUE(result) << to_string(result.error());
    EXPECT_EQ(*result, "ok");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/v1/audio/transcriptions");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer secret-token");
    EXPECT_EQ(requests[0].header("x-murmel-dictation"), "murmel-42");
    const std::vector<FormPart> parts = parse_form(requests[0]);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0].name, "file");
    EXPECT_EQ(parts[0].file_name, "audio.flac");
    EXPECT_EQ(parts[0].content_type, "audio/flac");
    const std::vector<std::uint8_t> flac = encode_flac(samples);
    EXPECT_EQ(parts[0].data, std::string(flac.begin(), flac.end()));
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < parts.size(); ++i) rest.push_back(parts[i].name + "=" + parts[i].data);
    EXPECT_EQ(rest, c.parts);
  }
}

TEST_F(Upload, NoDictationHeaderAndNoPromptWhenTheContextHasNone) {
  HttpServer server({.replies = {HttpReply{.status = 200, .body = R"({"text":"ok"})"}}});
  auto t = transcriber(server, "whisper-large");
  ASSERT_TRUE(run(*t, speech()));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("x-murmel-dictation"), std::nullopt);
  std::vector<std::string> names;
  for (const FormPart& p : parse_form(requests[0])) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"file", "model"}));
}

TEST_F(Upload, RepliesAndFailures) {
  const std::string long_body(1000, 'e');
  struct Case {
    std::string name;
    HttpReply reply;
    Result expected;
  };
  const std::vector<Case> cases = {
      {"text with spaces", {.status = 200, .body = R"({"text":"  hello world \n"})"}, "hello world"},
      {"empty text", {.status = 200, .body = R"({"text":"  "})"}, ""},
      {"2xx other than 200", {.status = 201, .body = R"({"text":"fine"})"}, "fine"},
      {"prompt echo", {.status = 200, .body = R"({"text":"Vocabulary: Kafka."})"}, ""},
      {"vocabulary term", {.status = 200, .body = R"({"text":"Kafka"})"}, "Kafka"},
      {"text is a number", {.status = 200, .body = R"({"text":5})"},
       std::unexpected(SpeechError{SpeechError::Unexpected{"response has no text"}})},
      {"no text", {.status = 200, .body = R"({"words":[]})"},
       std::unexpected(SpeechError{SpeechError::Unexpected{"response has no text"}})},
      {"not an object", {.status = 200, .body = R"(["text"])"},
       std::unexpected(SpeechError{SpeechError::Unexpected{"response has no text"}})},
      {"500 with a long body", {.status = 500, .body = long_body},
       std::unexpected(SpeechError{SpeechError::Http{500, std::string(300, 'e')}})},
      {"401", {.status = 401, .body = R"({"error":{"code":"rate_limited"}})"},
       std::unexpected(SpeechError{SpeechError::Credentials{"HTTP 401 Unauthorized"}})},
      {"403 unknown code", {.status = 403, .body = R"({"error":{"code":"nope"}})"},
       std::unexpected(SpeechError{SpeechError::Credentials{"HTTP 403 Forbidden"}})},
      {"429 known code", {.status = 429, .body = R"({"error":{"code":"rate_limited"}})"},
       std::unexpected(SpeechError{SpeechError::Reported{"rate_limited", "rate_limited"}})},
      {"404 with message", {.status = 404, .body = R"({"error":{"code":"model_not_available","message":"gone"}})"},
       std::unexpected(SpeechError{SpeechError::Reported{"model_not_available", "gone"}})},
  };
  const UtteranceContext context{.vocabulary_terms = {"Kafka"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.replies = {c.reply}});
    auto t = transcriber(server, "whisper-large");
    EXPECT_EQ(run(*t, speech(), context), c.expected);
  }
  // A body that is not JSON: the parser's message follows the fixed start.
  HttpServer server({.replies = {HttpReply{.status = 200, .body = "<html>"}}});
  const Result invalid = run(*transcriber(server, "whisper-large"), speech());
  ASSERT_FALSE(invalid);
  ASSERT_TRUE(invalid.error().is<SpeechError::Unexpected>());
  EXPECT_TRUE(std::get<SpeechError::Unexpected>(invalid.error().kind).text.starts_with("invalid JSON: "));
}

// 200 MB error bodies are read only as far as they are used. The server makes the body as it
// writes it and counts what it handed over before the client hung up: the client can hold no more.
TEST_F(Upload, HugeErrorBodiesAreNotReadWhole) {
  constexpr std::size_t huge = 200'000'000;
  constexpr std::size_t bound = 32u << 20;
  struct Case {
    const char* name;
    unsigned status;
    Result expected;
  } cases[] = {
      {"500: the first 300 characters", 500, std::unexpected(SpeechError{SpeechError::Http{500, std::string(300, 'e')}})},
      // Far longer than any service error: not read as one.
      {"403: not a service error", 403, std::unexpected(SpeechError{SpeechError::Credentials{"HTTP 403 Forbidden"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpReply reply{.status = c.status, .body = "e"};
    reply.flood_bytes = huge;
    HttpServer server({.replies = {reply}});
    EXPECT_EQ(run(*transcriber(server, "whisper-large"), speech()), c.expected);
    ASSERT_TRUE(server.wait_until([](auto&, auto& conns) { return !conns.empty() && conns[0].ended; }));
    EXPECT_LT(server.connections()[0].flood_written, bound);
  }
}

// A successful answer is read up to its limit and no further: one of exactly the limit is a
// transcript, a longer one (a valid answer one byte too long, or 200 MB that the server makes as it
// writes them) is an unexpected answer, and the client holds no more than the limit of it.
TEST_F(Upload, SuccessfulAnswersAreReadUpToTheirLimit) {
  constexpr std::size_t bound = 32u << 20;
  auto answer_of = [](std::size_t bytes) {
    const std::string frame = R"({"text":""})";
    return R"({"text":")" + std::string(bytes - frame.size(), 'w') + R"("})";
  };
  HttpReply flood{.status = 200, .body = "w"};
  flood.flood_bytes = 200'000'000;
  struct Case {
    const char* name;
    HttpReply reply;
    Result expected;
  };
  const std::vector<Case> cases = {
      {"exactly the limit", {.status = 200, .body = answer_of(FILE_ANSWER_LIMIT)},
       std::string(FILE_ANSWER_LIMIT - 11, 'w')},
      {"one byte past it", {.status = 200, .body = answer_of(FILE_ANSWER_LIMIT + 1)},
       std::unexpected(oversized_file_answer())},
      {"200 MB", flood, std::unexpected(oversized_file_answer())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpServer server({.replies = {c.reply}});
    EXPECT_EQ(run(*transcriber(server, "whisper-large"), speech()), c.expected);
    if (c.reply.flood_bytes == 0) continue;
    ASSERT_TRUE(server.wait_until([](auto&, auto& conns) { return !conns.empty() && conns[0].ended; }));
    EXPECT_LT(server.connections()[0].flood_written, bound);
  }
  EXPECT_EQ(to_string(oversized_file_answer()), "unexpected message from the speech service: answer larger than 4 MiB");
}

TEST_F(Upload, HowFarTheExchangeGotDecidesTheKind) {
  {  // nothing listens: no response
    auto client = vesk_net::HttpClient::create(runtime->handle(), file_transcription_client_options());
    OpenAiFileTranscriber t("whisper-large", "http://127.0.0.1:" + std::to_string(vesk_loopback::refused_port()),
                            *client, token, runtime->handle());
    const Result r = run(t, speech());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is<SpeechError::Connect>()) << to_string(r.error());
  }
  {  // the body is cut off after the head
    HttpServer server({.replies = {HttpReply{.status = 200, .body = R"({"text":"a long answer"})", .cut_body = true}}});
    const Result r = run(*transcriber(server, "whisper-large"), speech());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is<SpeechError::Closed>()) << to_string(r.error());
  }
}

TEST_F(Upload, BudgetCoversTheWholeAnswer) {
  HttpServer server({.replies = {HttpReply{.status = 200, .body = R"({"text":"late"})", .delay = 2000ms}}});
  const Result r = run(*transcriber(server, "whisper-large"), speech(), {}, 1s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), SpeechError{SpeechError::Timeout{1s}});
  EXPECT_TRUE(to_string(r.error()).ends_with("within 1s")) << to_string(r.error());
}

TEST_F(Upload, WarmUpAtMostEvery45Seconds) {
  HttpServer server({.replies = {HttpReply{.status = 200, .body = "{}"}}});
  auto clock = std::make_shared<vesk::ManualClock>();
  auto t = transcriber(server, "whisper-large", clock);
  auto models = [&] {
    int n = 0;
    for (const auto& r : server.requests()) n += r.target == "/v1/models";
    return n;
  };
  t->warm();
  ASSERT_TRUE(server.wait_until([](const auto& requests, const auto&) { return requests.size() == 1; }));
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer secret-token");
  clock->advance(44s);
  t->warm();
  clock->advance(1s);  // 45 s after the first
  t->warm();
  ASSERT_TRUE(server.wait_until([](const auto& requests, const auto&) { return requests.size() == 2; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(models(), 2);
}

TEST(FileTranscriptionClient, Settings) {
  const vesk_net::HttpClientOptions o = file_transcription_client_options();
  EXPECT_EQ(o.connect_timeout, 3s);
  EXPECT_EQ(o.request_timeout, 60s);
  EXPECT_EQ(o.pool_idle_timeout, 90s);
  EXPECT_EQ(o.tcp_keepalive_idle, 30s);
  EXPECT_EQ(o.http2_keepalive_interval, 30s);
}

using Build = Runtime;

TEST_F(Build, FileChoicesBecomeGatedUploads) {
  const SpeechApiContext api{"http://127.0.0.1:9/", make_token_cell("t"), runtime->handle()};
  for (SpeechService service : {SpeechService::MurmelFile, SpeechService::OrbentFile}) {
    auto built = build_openai_file_transcriber(SpeechChoice::make(service, "openai/gpt-transcribe"), api);
    ASSERT_TRUE(built);
    auto* gate = dynamic_cast<SilenceGate*>(built->get());
    ASSERT_NE(gate, nullptr);
    auto* upload = dynamic_cast<OpenAiFileTranscriber*>(gate->inner().get());
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ((*built)->name(), "openai-file");
    EXPECT_EQ(upload->model(), "openai/gpt-transcribe");
    EXPECT_EQ(upload->base_url(), "http://127.0.0.1:9");
    EXPECT_EQ(upload->client()->options().connect_timeout, 3s);
  }
  const SpeechApiContext signed_out{"http://127.0.0.1:9", nullptr, runtime->handle()};
  EXPECT_EQ(build_openai_file_transcriber(SpeechChoice::make(SpeechService::OrbentFile, "m"), signed_out).error(),
            BuildFailure{BuildFailure::NotSignedIn{SpeechService::MurmelFile}});
}

}  // namespace
}  // namespace murmel
