#pragma once
// The last steps of an utterance that has its final transcript: the cleanup, the delivery of the
// cleaned text (typed into the focused field, left on the clipboard, or kept only in the history),
// the final history row with the outcome and the timings, and the failed ending of an utterance
// that has no usable text.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/dictation/engine_error.h"
#include "core/engine/active_utterance.h"
#include "core/history/history_enums.h"

namespace murmel {

// A cleanup result made ahead of the whole-transcript cleanup, from the segments' own cleanups.
struct ReadyCleanup {
  std::string text;
  CleanedBy cleaned_by = CleanedBy::Rules;
  bool operator==(const ReadyCleanup&) const = default;
};

// Joins the segments' pre-cleanings (and cleans the segments that have none) into one result, so
// that a long dictation needs no cleanup of its own after the key release. Gives nothing, and the
// whole transcript is then cleaned at once, when there are fewer than two segment texts, when a
// later segment holds a self-correction (the model must see the text before it), without a cleanup
// client or with cleanup turned off, or when a pre-cleaning broke.
boost::asio::awaitable<std::optional<ReadyCleanup>> assemble_segment_cleanup(Engine& engine,
                                                                             ActiveUtterance& utterance);

// Cleans the transcript (or takes `ready`), records the cleaned text, delivers it and writes the
// final row. `insert` is true for a live dictation (the text is typed into the focused field) and
// false for a retry from the history (the text goes to the clipboard). The utterance comes in
// phase Cleaning and ends in Done or Failed. Only a history write fails the step; no event follows
// such a failure.
boost::asio::awaitable<std::expected<void, EngineError>> clean_and_insert(Engine& engine, ActiveUtterance utterance,
                                                                          std::string transcript,
                                                                          std::optional<ReadyCleanup> ready,
                                                                          bool insert);

// Puts the cleaned text where it can reach the user and says where it went, sending the
// InsertedViaClipboard or Problem notice on the way. With insertion disabled for this engine the
// text stays in the history only, with no attempt and no notice.
Outcome deliver_text(Engine& engine, std::int64_t id, const std::string& text, bool insert);

// Ends an utterance (already moved to Failed) without a usable text: the live text, when there is
// one, is left on the clipboard; the final row gets stage 'failed', the outcome and `error_text`;
// then StageChanged, the Problem notice and Finished are sent, in this order.
std::expected<void, EngineError> end_utterance_failed(Engine& engine, ActiveUtterance& utterance,
                                                      std::string error_text, std::optional<std::string> live_text);

}  // namespace murmel
