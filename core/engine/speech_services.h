#pragma once
// The speech clients of one engine, built from the settings and the account at start-up and after
// every settings or account change.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cleanup/cleanup_client.h"
#include "core/speech/file_transcriber.h"
#include "core/speech/service.h"

namespace murmel {

// Problem code: a chosen speech service has no key or account to use.
inline constexpr std::uint8_t PROBLEM_NOT_SIGNED_IN = 0;

struct SpeechServices {
  std::vector<std::uint8_t> problems;  // adjacent repeats removed
  std::shared_ptr<RealtimeService> realtime;
  std::shared_ptr<FileTranscriber> final_text;
  std::shared_ptr<FileTranscriber> fallback;
  std::shared_ptr<const CleanupClient> cleanup;
  std::optional<std::string> cleanup_error;  // why there is no cleanup client although one was asked for
};

}  // namespace murmel
