#include "core/speech/session_start.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "framework/base/white_space.h"
#include "framework/base/utf8.h"
#include "framework/json/writer.h"

namespace murmel {
namespace {

struct ContextPart {
  std::optional<vesk_json::JsonValue> value;  // none: "context" is left out
  std::string context_text;
};

ContextPart pairs_and_text(const UtteranceContext& context, const std::vector<RealtimeContext>& contexts) {
  std::vector<std::pair<std::string, std::string>> candidates;
  for (const RealtimeContext& rc : contexts)
    for (const auto& [key, value] : rc.general) candidates.emplace_back(vesk::utf8_lossy(key), vesk::utf8_lossy(value));
  if (context.app_name) candidates.emplace_back("app", vesk::utf8_lossy(*context.app_name));
  if (context.window_title) candidates.emplace_back("window title", vesk::utf8_lossy(*context.window_title));

  // A pair that would pass the budget is dropped; later, shorter pairs may still fit.
  std::size_t used = 0;
  std::vector<std::pair<std::string, std::string>> kept;
  for (auto& [key, value] : candidates) {
    const std::size_t size = vesk::char_count(key) + vesk::char_count(value);
    if (used + size > SESSION_START_CONTEXT_CHARS) continue;
    used += size;
    kept.emplace_back(std::move(key), std::move(value));
  }

  std::vector<std::string> samples;
  for (const RealtimeContext& rc : contexts) samples.push_back(vesk::utf8_lossy(rc.text));
  std::string text = vesk::truncate_chars(fmt::format("{}", fmt::join(samples, "\n")), SESSION_START_CONTEXT_CHARS - used);
  const std::size_t n = used + vesk::char_count(text) + 1;
  if (context.text_so_far && n < SESSION_START_CONTEXT_CHARS) {
    const std::string so_far(vesk::trim_white_space(vesk::utf8_lossy(*context.text_so_far)));
    if (!so_far.empty()) {
      if (!text.empty()) text += '\n';
      text += *tail_chars(so_far, SESSION_START_CONTEXT_CHARS - n);
    }
  }

  ContextPart out;
  std::vector<std::string> said;
  vesk_json::JsonValue object = vesk_json::JsonValue::object();
  if (!kept.empty()) {
    vesk_json::JsonValue general = vesk_json::JsonValue::array();
    for (auto& [key, value] : kept) {
      said.push_back(value);
      vesk_json::JsonValue pair = vesk_json::JsonValue::object();
      pair.insert_or_assign("key", std::move(key));
      pair.insert_or_assign("value", std::move(value));
      general.push_back(std::move(pair));
    }
    object.insert_or_assign("general", std::move(general));
  }
  if (!text.empty()) {
    said.push_back(text);
    object.insert_or_assign("text", std::move(text));
  }
  if (object.size() > 0) out.value = std::move(object);
  out.context_text = fmt::format("{}", fmt::join(said, "\n"));
  return out;
}

}  // namespace

bool is_openai_realtime_model(std::string_view model) { return model.starts_with("openai/"); }

SessionStart build_session_start(std::string_view model, const UtteranceContext& context) {
  const bool openai = is_openai_realtime_model(model);
  const SpeechService service = openai ? SpeechService::MurmelFile : SpeechService::Murmel;
  const ServiceHintLanguages hints = service_hint_languages(context.languages, service);

  vesk_json::JsonValue language_hints = vesk_json::JsonValue::array();
  for (std::size_t i = 0; i < hints.languages.size() && i < SESSION_START_HINT_LIMIT; ++i) {
    language_hints.push_back(hints.languages[i]);
  }

  // The length rule comes before the count rule: an over-long term never takes a place.
  vesk_json::JsonValue vocabulary = vesk_json::JsonValue::array();
  for (const std::string& term : context_terms(context, service)) {
    if (vocabulary.size() == SESSION_START_TERM_LIMIT) break;
    if (vesk::char_count(vesk::utf8_lossy(term)) > SESSION_START_TERM_CHARS) continue;
    vocabulary.push_back(term);
  }

  SessionStart start;
  start.message = vesk_json::JsonValue::object();
  if (openai) {
    std::string prompt = context_prompt(context, false, SESSION_START_CONTEXT_CHARS);
    if (!prompt.empty()) {
      start.context_text = prompt;
      start.message.insert_or_assign("context", std::move(prompt));
    }
  } else {
    ContextPart part = pairs_and_text(context, hints.contexts);
    if (part.value) start.message.insert_or_assign("context", std::move(*part.value));
    start.context_text = std::move(part.context_text);
  }
  start.message.insert_or_assign("language_hints", std::move(language_hints));
  start.message.insert_or_assign("model", std::string(model));
  start.message.insert_or_assign("sample_rate", SESSION_SAMPLE_RATE);
  start.message.insert_or_assign("type", "session.start");
  start.message.insert_or_assign("vocabulary", std::move(vocabulary));
  return start;
}

std::string session_start_text(const SessionStart& start) {
  vesk_json::JsonWriter writer(vesk_json::Layout::compact);
  writer.value(start.message);
  return writer.take();
}

}  // namespace murmel
