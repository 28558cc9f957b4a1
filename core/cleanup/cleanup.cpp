#include "core/cleanup/cleanup.h"

#include <algorithm>
#include <vector>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <fmt/format.h>

#include "core/rules/count_units.h"
#include "core/rules/spacing.h"
#include "core/rules/text_rules.h"
#include "core/spelling/spelling.h"
#include "core/vocab/snippets.h"
#include "core/vocab/vocabulary.h"
#include "framework/base/saturating.h"
#include "framework/runtime/compute.h"
#include "framework/runtime/deadline.h"

namespace murmel {

namespace {

CleanupOutcome cleaned(std::string text, CleanedBy by) {
  return CleanupOutcome{CleanupOutcome::Cleaned{std::move(text), by}};
}

CleanupOutcome failed(std::string message) { return CleanupOutcome{CleanupOutcome::Failed{std::move(message)}}; }

bool is_dictate(const UtteranceMode& mode) { return std::holds_alternative<UtteranceMode::Dictate>(mode.kind); }

// A deadline beyond a century is as good as none, and keeps the timer's arithmetic in range.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::hours(24 * 365 * 100);

}  // namespace

CleanupDeadlineWait steady_deadline_wait() {
  return [](std::uint64_t deadline_ms) -> boost::asio::awaitable<void> {
    return vesk_runtime::sleep_for(std::min(vesk::millis_saturating(deadline_ms), kLongestWait));
  };
}

ChineseStyle style_for_app(const Settings& settings, const std::optional<std::string>& app_id) {
  if (app_id) {
    const auto entry = std::find_if(settings.app_styles.begin(), settings.app_styles.end(),
                                    [&](const AppStyle& style) { return style.app_id == *app_id; });
    if (entry != settings.app_styles.end() && entry->style) return *entry->style;
  }
  for (const SpeechLanguage* row : resolve_languages(settings.languages)) {
    if (row->chinese_style) return *row->chinese_style;
  }
  return ChineseStyle::Colloquial;
}

ChineseVariant first_chinese_variant(std::span<const SpeechLanguage* const> rows) {
  for (const SpeechLanguage* row : rows) {
    if (row->chinese_variant != ChineseVariant::None) return row->chinese_variant;
  }
  return ChineseVariant::None;
}

EnglishSpelling first_english_spelling(std::span<const SpeechLanguage* const> rows) {
  for (const SpeechLanguage* row : rows) {
    if (row->english_spelling != EnglishSpelling::None) return row->english_spelling;
  }
  return EnglishSpelling::None;
}

std::uint64_t cleanup_deadline_ms(const Settings& settings, const UtteranceMode& mode) {
  return is_dictate(mode) ? settings.deadlines.cleanup_ms : settings.deadlines.rewrite_ms;
}

namespace {

// What the local steps decided: an outcome already, or a model request to make.
struct ModelRequest {
  CleanupPrompt prompt;
  std::string rules_text;
  std::uint64_t deadline_ms = 0;
  std::uint32_t max_output_tokens = 0;
  bool dictate = true;
  ChineseVariant chinese_variant = ChineseVariant::None;
  EnglishSpelling english_spelling = EnglishSpelling::None;
};

std::variant<CleanupOutcome, ModelRequest> local_steps(const CleanupContext& context, std::string_view text,
                                                       const UtteranceMode& mode, bool whole_utterance) {
  const Settings& settings = context.settings;
  const std::vector<const SpeechLanguage*> rows = resolve_languages(settings.languages);
  RulesOptions options;
  options.short_utterance_units = settings.short_utterance_units;
  options.chinese_variant = first_chinese_variant(rows);
  options.english_spelling = first_english_spelling(rows);
  options.spacing = settings.spacing;
  options.chinese_style = style_for_app(settings, context.app_id);

  const std::string with_vocabulary = apply_vocabulary(text, settings.vocabulary);
  RulesResult rules = apply_text_rules(with_vocabulary, options);

  const bool dictate = is_dictate(mode);
  if (whole_utterance && dictate) {
    if (auto expansion = match_snippet(rules.text, settings.snippets)) {
      return cleaned(std::move(*expansion), CleanedBy::Snippet);
    }
  }

  const bool use_model = !dictate || rules.needs_model;
  if (!use_model || !context.client) {
    if (dictate) return cleaned(std::move(rules.text), CleanedBy::Rules);
    return failed(std::string(CLEANUP_MODEL_OFF_MESSAGE));
  }

  ModelRequest request;
  request.prompt = build_cleanup_prompt(mode, rules.text, rows, prompt_vocabulary(settings.vocabulary),
                                        context.app_name, options.chinese_style);
  request.deadline_ms = cleanup_deadline_ms(settings, mode);
  request.max_output_tokens = max_output_tokens(rules.text);
  request.rules_text = std::move(rules.text);
  request.dictate = dictate;
  request.chinese_variant = options.chinese_variant;
  request.english_spelling = options.english_spelling;
  return request;
}

// What becomes of the model's answer (or of its absence).
CleanupOutcome use_answer(const ModelRequest& request, Spacing spacing, bool timed_out,
                          std::expected<std::string, CleanupError> answer) {
  if (timed_out) {
    if (request.dictate) return cleaned(request.rules_text, CleanedBy::RulesAfterDeadline);
    return failed(fmt::format("cleanup model missed its {} ms deadline", request.deadline_ms));
  }
  if (!answer) {
    if (request.dictate) return cleaned(request.rules_text, CleanedBy::RulesAfterModelError);
    return failed(fmt::format("cleanup model failed: {}", to_string(answer.error())));
  }
  // Translations, answers and edits are the model's own text: no conversion and no length screen.
  if (!request.dictate) return cleaned(std::move(*answer), CleanedBy::Model);
  if (!model_output_accepted(request.rules_text, *answer)) {
    return cleaned(request.rules_text, CleanedBy::RulesAfterRejectedOutput);
  }
  // The model already did what the other rules do; only the user's script, spelling and spacing
  // choices are enforced on its answer.
  const std::string converted = convert_script_and_spelling(*answer, request.chinese_variant, request.english_spelling);
  return cleaned(apply_spacing(converted, spacing), CleanedBy::Model);
}

}  // namespace

// g++ 12 takes the coroutine frame's sized delete for a mismatch with Asio's frame allocator once
// both are inlined here; they are the pair Asio declares for its frames.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<CleanupOutcome> clean_transcript(CleanupContext context, std::string text, UtteranceMode mode,
                                                        bool whole_utterance, CleanupDeadlineWait wait) {
  // The passes over the whole transcript run on the compute pool: the reactor meanwhile carries
  // the other sessions' sockets.
  auto passes = [&] { return local_steps(context, text, mode, whole_utterance); };
  auto step = co_await vesk_runtime::run_compute(std::move(passes));
  if (auto* outcome = std::get_if<CleanupOutcome>(&step)) co_return std::move(*outcome);
  ModelRequest& request = std::get<ModelRequest>(step);

  // The timer starts with the request; when it ends first the request is cancelled, which drops
  // its connection, and nothing of its answer is used.
  using namespace boost::asio::experimental::awaitable_operators;
  auto raced = co_await (cleanup_via_responses(context.client, request.prompt, context.dictation_header,
                                               request.max_output_tokens) ||
                         wait(request.deadline_ms));
  const bool timed_out = raced.index() == 1;
  std::expected<std::string, CleanupError> answer =
      timed_out ? std::expected<std::string, CleanupError>(std::string()) : std::move(std::get<0>(raced));
  // The script and spelling conversion of the answer is a pass over the whole text as well.
  auto conversion = [&] { return use_answer(request, context.settings.spacing, timed_out, std::move(answer)); };
  CleanupOutcome outcome = co_await vesk_runtime::run_compute(std::move(conversion));
  co_return outcome;
}
#pragma GCC diagnostic pop

vesk_runtime::AbortOnDrop<CleanupOutcome> clean_segment(const vesk_runtime::Handle& runtime, CleanupContext context,
                                                        std::string text, CleanupDeadlineWait wait) {
  return runtime
      .spawn(clean_transcript(std::move(context), std::move(text), UtteranceMode{UtteranceMode::Dictate{}}, false,
                              std::move(wait)))
      .abort_on_drop();
}

}  // namespace murmel
