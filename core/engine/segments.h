#pragma once
// Transcription of an utterance's segments while the user still speaks: one task per segment on
// the engine runtime, with the fallback transcriber, a history row per segment, the segment's
// text in order, a pre-cleaning of finished segments and, without a realtime session, the live
// text built from the finished segments.
#include <cstdint>

#include "core/engine/active_utterance.h"

namespace murmel {

// Starts the transcription of samples [start, end) of the utterance (start ≤ end ≤ the samples
// recorded so far). Returns at once. Without a final transcriber nothing is started and no list
// entry is added. `preclean` allows the pre-cleaning of a Dictate utterance's segment.
void spawn_segment_transcription(Engine& engine, ActiveUtterance& utterance, std::uint64_t start, std::uint64_t end,
                                 bool preclean);

}  // namespace murmel
