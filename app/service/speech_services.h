#pragma once
// The factory of the engine's speech clients: from the settings and the current service access it
// builds the streaming client, the file-transcription clients and the cleanup client, and reports
// which chosen services lack a key or an account. It keeps no state: the same inputs build equal
// sets of clients.
#include <optional>
#include <string>

#include "core/engine/speech_services.h"
#include "core/settings/settings.h"
#include "core/speech/token_cell.h"
#include "framework/runtime/runtime.h"

namespace murmel_app {

// The product's speech and cleanup service: its base address and the signed-in account's token.
struct ServiceAccess {
  std::string base_url;
  murmel::SharedTokenCell token_cell;
};

// How long an opened-ahead realtime connection may wait for the next dictation.
inline constexpr std::chrono::seconds REALTIME_MAX_IDLE{6};

// Every client that can be built, before the check below; problem codes already reduced.
murmel::SpeechServices gather_speech_services(const murmel::Settings& settings,
                                              const std::optional<ServiceAccess>& access,
                                              const vesk_runtime::Handle& runtime);

// Nothing when neither a streaming nor a final-text client could be built (a built fallback is
// then dropped too); the service refuses to start a dictation in that case. `runtime` is where
// the clients run their requests.
std::optional<murmel::SpeechServices> make_speech_services(const murmel::Settings& settings,
                                                           const std::optional<ServiceAccess>& access,
                                                           const vesk_runtime::Handle& runtime);

}  // namespace murmel_app
