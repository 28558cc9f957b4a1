/*
 * Turns the settings and the optional account access into the set of speech clients the engine
 * uses. The speech plan decides which clients are attempted; one that cannot be built is left
 * null, and a missing sign-in is recorded as a problem. make_speech_services then decides whether
 * the gathered set is enough to work with.
 */
#include "app/service/speech_services.h"

#include <algorithm>

#include "core/engine/begin.h"
#include "core/engine/plan.h"
#include "core/speech/speech_build.h"
#include "core/speech/tls_provider.h"
#include "core/speech/warm.h"
#include "core/speech/ws.h"

namespace murmel_app {

// Declarations rather than `using namespace murmel`, which would reach the files batched after
// this one.
using murmel::build_file_transcriber;
using murmel::build_realtime_client;
using murmel::BuildFailure;
using murmel::CleanupClient;
using murmel::duration_from_ms;
using murmel::effective_service;
using murmel::effective_speech_plan;
using murmel::install_tls_provider;
using murmel::PROBLEM_NOT_SIGNED_IN;
using murmel::SegmentMode;
using murmel::Settings;
using murmel::SpeechApiContext;
using murmel::SpeechChoice;
using murmel::SpeechPlan;
using murmel::SpeechServices;
using murmel::WarmRealtime;

namespace {

SpeechChoice served(SpeechChoice choice) {
  choice.service = effective_service(choice.service);
  return choice;
}

// Any failure gives null, but only a missing sign-in adds a problem code; other build failures
// leave no trace in the list.
template <class T>
std::shared_ptr<T> keep_or_note(std::expected<std::shared_ptr<T>, BuildFailure> built,
                                std::vector<std::uint8_t>& problems) {
  if (built) return std::move(*built);
  if (std::holds_alternative<BuildFailure::NotSignedIn>(built.error().kind)) problems.push_back(PROBLEM_NOT_SIGNED_IN);
  return nullptr;
}

}  // namespace

SpeechServices gather_speech_services(const Settings& settings, const std::optional<ServiceAccess>& access,
                                      const vesk_runtime::Handle& runtime) {
  SpeechPlan plan = effective_speech_plan(settings);
  plan.preview = served(plan.preview);
  plan.final_text = served(plan.final_text);
  if (plan.fallback) plan.fallback = served(*plan.fallback);

  // Comes before the clients are built.
  install_tls_provider();
  const auto connect_limit = duration_from_ms(settings.deadlines.connect_ms);
  SpeechApiContext api;
  // Signed out, the address and token cell keep their defaults and the builders are still called;
  // their failure is what reports the missing sign-in.
  if (access) {
    api.base_url = access->base_url;
    api.token_cell = access->token_cell;
  }
  api.runtime = runtime;

  SpeechServices services;
  // Single gives streaming only, Segmented the file transcriber only, and Hybrid both.
  const bool streaming = plan.mode == SegmentMode::Single || plan.mode == SegmentMode::Hybrid;
  const bool final_file = plan.mode == SegmentMode::Segmented || plan.mode == SegmentMode::Hybrid;
  if (streaming) {
    if (auto inner = keep_or_note(build_realtime_client(plan.preview, api), services.problems)) {
      services.realtime = std::make_shared<WarmRealtime>(std::move(inner), runtime, REALTIME_MAX_IDLE);
    }
  }
  if (final_file) {
    services.final_text = keep_or_note(build_file_transcriber(plan.final_text, api, connect_limit), services.problems);
  }
  if (plan.fallback) {
    services.fallback = keep_or_note(build_file_transcriber(*plan.fallback, api, connect_limit), services.problems);
  }

  // Cleanup is skipped without access and adds no problem code; a failed build is kept in
  // cleanup_error instead.
  if (access && settings.cleanup.enabled) {
    auto client = CleanupClient::build(runtime, access->base_url, settings.cleanup.model, access->token_cell);
    if (client) {
      services.cleanup = std::move(*client);
    } else {
      services.cleanup_error = std::move(client.error());
    }
  }

  // std::unique removes only neighbouring duplicates, which suffices because keep_or_note adds a
  // single kind of code. Hybrid with a fallback can add it three times when signed out; one
  // remains.
  services.problems.erase(std::unique(services.problems.begin(), services.problems.end()), services.problems.end());
  return services;
}

std::optional<SpeechServices> make_speech_services(const Settings& settings, const std::optional<ServiceAccess>& access,
                                                   const vesk_runtime::Handle& runtime) {
  SpeechServices services = gather_speech_services(settings, access, runtime);
  // A fallback or a cleanup client alone does not count: without a realtime or final-text client
  // the answer is none, and the gathered problems go with it.
  if (!services.realtime && !services.final_text) return std::nullopt;
  return services;
}

}  // namespace murmel_app
