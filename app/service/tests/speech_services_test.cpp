/*
 * Checks how speech settings and service access turn into clients. Tests pass both, with the
 * fixture's runtime handle, to one of two builders. `gather_speech_services` returns its result
 * even when choices were refused, so problem codes and partial results are read from it;
 * `make_speech_services` yields nothing when neither a realtime nor a final-text client came out.
 * Concrete client types are reached by casting through their wrappers, which ties these tests to
 * the wrapping order.
 */
#include <gtest/gtest.h>

#include "app/service/speech_services.h"
#include "core/speech/session_transcriber.h"
#include "core/speech/warm.h"
#include "core/speech/ws.h"
#include "framework/runtime/runtime.h"

namespace murmel_app {
namespace {

using namespace murmel;

// The runtime is a fixture member, so it outlives the services that each test body holds as
// locals.
class SpeechServicesTest : public ::testing::Test {
 protected:
  SpeechServicesTest() : runtime_(vesk_runtime::Runtime::start({.worker_threads = 1}).value()) {}

  static Settings hybrid(SpeechService preview, SpeechService final_text, std::optional<SpeechService> fallback) {
    Settings s;
    s.speech.mode = SegmentMode::Hybrid;
    s.speech.preview = SpeechChoice{preview, "soniox/stt-rt-v5"};
    s.speech.final_text = SpeechChoice{final_text, "gpt-transcribe"};
    s.speech.fallback = fallback ? std::optional(SpeechChoice{*fallback, "gpt-transcribe"}) : std::nullopt;
    return s;
  }
  static ServiceAccess signed_in(std::string base = "https://api.example.test") {
    return ServiceAccess{std::move(base), make_token_cell("t0ken")};
  }
  // Needs a non-null `realtime`. The reference casts throw `std::bad_cast` when the wrapper or the
  // inner type differs, which fails the test instead of reading a wrong object. The result is
  // borrowed from `services`.
  static const RealtimeClient& realtime_client(const SpeechServices& services) {
    const auto& warm = dynamic_cast<const WarmRealtime&>(*services.realtime);
    return dynamic_cast<const RealtimeClient&>(*warm.inner());
  }

  vesk_runtime::Runtime runtime_;
};

TEST_F(SpeechServicesTest, ChoicesWithoutAnAccountGiveOneProblemCode) {
  const Settings s = hybrid(SpeechService::Murmel, SpeechService::MurmelFile, SpeechService::MurmelFile);
  const ServiceAccess no_token{"https://api.example.test", nullptr};
  const SpeechServices gathered = gather_speech_services(s, no_token, runtime_.handle());
  // Three choices are refused for the same reason, yet comparing the whole vector demands a single
  // entry, so one code per refused choice would fail here.
  EXPECT_EQ(gathered.problems, std::vector<std::uint8_t>{PROBLEM_NOT_SIGNED_IN});
  EXPECT_FALSE(gathered.realtime);
  EXPECT_FALSE(gathered.final_text);
  EXPECT_FALSE(gathered.fallback);
  EXPECT_FALSE(make_speech_services(s, no_token, runtime_.handle()).has_value());
}

TEST_F(SpeechServicesTest, ModesDecideWhichClientsAreBuilt) {
  struct Case {
    SegmentMode mode;
    bool realtime, final_text;
  };
  // The preview, final text and fallback are chosen in all three cases, so a missing client can
  // come only from the mode: Single leaves out the final-text client, Segmented the realtime one.
  const Case cases[] = {{SegmentMode::Single, true, false},
                        {SegmentMode::Segmented, false, true},
                        {SegmentMode::Hybrid, true, true}};
  for (const Case& c : cases) {
    Settings s = hybrid(SpeechService::Murmel, SpeechService::MurmelFile, SpeechService::MurmelFile);
    s.speech.mode = c.mode;
    auto services = make_speech_services(s, signed_in(), runtime_.handle());
    ASSERT_TRUE(services.has_value());
    EXPECT_EQ(services->realtime != nullptr, c.realtime);
    EXPECT_EQ(services->final_text != nullptr, c.final_text);
    EXPECT_TRUE(services->fallback);  // whatever the mode
    EXPECT_TRUE(services->problems.empty());
  }
  // Auto with one language resolves to single.
  Settings automatic;
  auto services = make_speech_services(automatic, signed_in(), runtime_.handle());
  ASSERT_TRUE(services.has_value());
  EXPECT_TRUE(services->realtime);
  EXPECT_FALSE(services->final_text);
}

TEST_F(SpeechServicesTest, OlderServiceNamesBuildTheSameClients) {
  const auto current = make_speech_services(hybrid(SpeechService::Murmel, SpeechService::Murmel, std::nullopt),
                                            signed_in(), runtime_.handle());
  const auto older = make_speech_services(hybrid(SpeechService::OrbentRelay, SpeechService::OrbentRelay, std::nullopt),
                                          signed_in(), runtime_.handle());
  ASSERT_TRUE(current && older);
  // Equality alone would pass if both names built the same wrong address, so the literal below
  // pins it: the https base becomes wss with the path appended.
  EXPECT_EQ(realtime_client(*older).url(), realtime_client(*current).url());
  EXPECT_EQ(realtime_client(*older).url(), "wss://api.example.test/v1/realtime/transcription");
  EXPECT_EQ(realtime_client(*older).model(), "soniox/stt-rt-v5");
  EXPECT_EQ(older->final_text->name(), current->final_text->name());
  EXPECT_EQ(older->problems, current->problems);

  const auto file = make_speech_services(hybrid(SpeechService::OrbentRelay, SpeechService::OrbentFile, std::nullopt),
                                         signed_in(), runtime_.handle());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->final_text->name(), "openai-file");
}

TEST_F(SpeechServicesTest, WithoutStreamingOrFinalClientABuiltFallbackIsDropped) {
  Settings s;
  // Single mode rules out a final-text client and the refused preview leaves no realtime one. The
  // fallback is all that remains, and it does not make a usable set on its own.
  s.speech.mode = SegmentMode::Single;
  s.speech.preview = SpeechChoice{SpeechService::MurmelFile, "not-realtime"};  // refused, with no problem code
  s.speech.fallback = SpeechChoice{SpeechService::MurmelFile, "gpt-transcribe"};
  const SpeechServices gathered = gather_speech_services(s, signed_in(), runtime_.handle());
  EXPECT_TRUE(gathered.fallback);
  EXPECT_TRUE(gathered.problems.empty());
  EXPECT_FALSE(make_speech_services(s, signed_in(), runtime_.handle()).has_value());
}

TEST_F(SpeechServicesTest, TheCleanupClientNeedsAccessAndTheSetting) {
  Settings s = hybrid(SpeechService::Murmel, SpeechService::MurmelFile, std::nullopt);
  s.cleanup.model = "some/model";
  // Both trailing slashes must be gone from `base_url`; trimming just one would fail the
  // comparison below.
  const ServiceAccess access = signed_in("https://api.example.test//");
  auto with = make_speech_services(s, access, runtime_.handle());
  ASSERT_TRUE(with.has_value());
  ASSERT_TRUE(with->cleanup);
  EXPECT_EQ(with->cleanup->base_url, "https://api.example.test");
  EXPECT_EQ(with->cleanup->model, "some/model");
  EXPECT_EQ(with->cleanup->token_cell, access.token_cell);
  EXPECT_FALSE(with->cleanup_error.has_value());

  // Cleanup switched off is not a failure, so the error stays empty along with the client.
  s.cleanup.enabled = false;
  auto off = make_speech_services(s, access, runtime_.handle());
  ASSERT_TRUE(off.has_value());
  EXPECT_FALSE(off->cleanup);
  EXPECT_FALSE(off->cleanup_error.has_value());

  // Signed out: no cleanup client and no problem code of its own.
  s.cleanup.enabled = true;
  // Gathered rather than made, since making returns nothing without a speech client. No fallback
  // is set, so the two refused speech choices share the one code.
  const SpeechServices signed_out = gather_speech_services(s, std::nullopt, runtime_.handle());
  EXPECT_FALSE(signed_out.cleanup);
  EXPECT_FALSE(signed_out.cleanup_error.has_value());
  EXPECT_EQ(signed_out.problems, std::vector<std::uint8_t>{PROBLEM_NOT_SIGNED_IN});  // the speech choices' code
}

TEST_F(SpeechServicesTest, TheFileClientKeepsTheConnectLimitForRealtimeChoices) {
  Settings s = hybrid(SpeechService::Murmel, SpeechService::Murmel, std::nullopt);
  s.deadlines.connect_ms = 4500;
  auto services = make_speech_services(s, signed_in(), runtime_.handle());
  ASSERT_TRUE(services.has_value());
  // A streaming service chosen for the final text gives a session transcriber inside a silence
  // gate; the 4500 ms set above must reach the inner one.
  const auto& gate = dynamic_cast<const SilenceGate&>(*services->final_text);
  const auto& session = dynamic_cast<const SessionTranscriber&>(*gate.inner());
  EXPECT_EQ(session.connect_limit(), std::chrono::milliseconds(4500));
}

}  // namespace
}  // namespace murmel_app
