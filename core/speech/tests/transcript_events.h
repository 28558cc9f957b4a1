#pragma once
// The transcript events the speech tests expect, written short.
#include <string>
#include <utility>

#include "core/speech/service.h"

namespace murmel::testing {

inline SessionEvent partial(std::string text) { return TranscriptEvent{TranscriptEvent::Partial{std::move(text)}}; }
inline SessionEvent final_text(std::string text) { return TranscriptEvent{TranscriptEvent::Final{std::move(text)}}; }

}  // namespace murmel::testing
