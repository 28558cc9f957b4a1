#pragma once
// Turning a final transcript into the text to insert: the user's vocabulary, the text rules, the
// snippets and, when the rules or the mode ask for it and a model client exists, one streamed
// language-model request bounded by a deadline.
//
// A Dictate cleanup never fails: when the model is late, fails or answers with too much text, the
// rules' text is used and the outcome says why. Translate, Ask and Command need the model and
// fail with a message without it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "core/cleanup/cleanup_client.h"
#include "core/dictation/utterance_mode.h"
#include "core/history/history_enums.h"
#include "core/settings/languages.h"
#include "core/settings/settings.h"
#include "framework/runtime/runtime.h"
#include "framework/runtime/task.h"

namespace murmel {

// Everything one cleanup needs besides its text. A copy of the settings as they were when the
// utterance started; later changes do not reach it.
struct CleanupContext {
  Settings settings;
  std::optional<std::string> app_id;
  std::optional<std::string> app_name;
  std::optional<std::string> dictation_header;  // sent as x-murmel-dictation
  std::shared_ptr<const CleanupClient> client;  // null: no model (switched off or not signed in)
};

struct CleanupOutcome {
  struct Cleaned {
    std::string text;
    CleanedBy cleaned_by = CleanedBy::Rules;
    bool operator==(const Cleaned&) const = default;
  };
  // Only for modes other than Dictate.
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };

  using Kind = std::variant<Cleaned, Failed>;
  Kind kind;

  bool operator==(const CleanupOutcome&) const = default;
};

inline constexpr std::string_view CLEANUP_MODEL_OFF_MESSAGE = "this mode needs the cleanup model, which is turned off";

// How the pipeline waits out the model's deadline (milliseconds); the request is abandoned when
// this wait ends first. The default is the runtime's steady timer.
using CleanupDeadlineWait = std::function<boost::asio::awaitable<void>(std::uint64_t deadline_ms)>;
CleanupDeadlineWait steady_deadline_wait();

// The Chinese style for the focused application: the first app_styles entry with that exact
// app_id decides when it has a style (an entry without one ends the search); otherwise the style
// of the first language that has one; otherwise colloquial.
ChineseStyle style_for_app(const Settings& settings, const std::optional<std::string>& app_id);

// The script and spelling of the first language that has one.
ChineseVariant first_chinese_variant(std::span<const SpeechLanguage* const> rows);
EnglishSpelling first_english_spelling(std::span<const SpeechLanguage* const> rows);

// The model's deadline for a mode: cleanup_ms for Dictate, rewrite_ms for the others.
std::uint64_t cleanup_deadline_ms(const Settings& settings, const UtteranceMode& mode);

// `whole_utterance` is true for a complete dictation (snippets are matched only then, and only in
// Dictate) and false for a segment pre-cleaning.
boost::asio::awaitable<CleanupOutcome> clean_transcript(CleanupContext context, std::string text, UtteranceMode mode,
                                                        bool whole_utterance,
                                                        CleanupDeadlineWait wait = steady_deadline_wait());

// A segment pre-cleaning on `runtime`: Dictate, not a whole utterance. Dropping the handle
// abandons a running model request.
vesk_runtime::AbortOnDrop<CleanupOutcome> clean_segment(const vesk_runtime::Handle& runtime, CleanupContext context,
                                                        std::string text,
                                                        CleanupDeadlineWait wait = steady_deadline_wait());

}  // namespace murmel
