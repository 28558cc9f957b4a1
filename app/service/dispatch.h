#pragma once
// The dispatcher: what the service does with each event of its inbox but the quit event.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/service/engine_update.h"
#include "app/service/service_event.h"
#include "app/state/ui_state.h"

namespace murmel_app {

struct DictationService;

void handle_command(DictationService& service, ServiceEvent event);

// What the overlay shows for a finished dictation of the service's own.
struct OverlayResult {
  state::OverlayPhase phase = state::OverlayPhase::Hidden;
  std::optional<std::string> message;
  std::chrono::milliseconds shown_for{0};
  bool failure_sound = false;
  bool operator==(const OverlayResult&) const = default;
};
// `confirmation` is the insertion's delivery byte: 0 not confirmed, 1 confirmed, 2 none recorded.
OverlayResult overlay_result(const FinishedOutcome& outcome, std::uint8_t confirmation);

// "dictation: finished Done Some(Inserted) (release to final Some(812) ms, total Some(1400) ms)"
std::string finished_log_line(const FinishedOutcome& outcome);

// "{base}/share/week?w={words}&m={minutes}", each figure capped at 9,999,999.
std::string share_week_link(std::string_view api_base, std::uint64_t words, std::uint64_t minutes);

}  // namespace murmel_app
