#include "core/speech/service_error.h"

#include <algorithm>

#include "core/speech/status_text.h"
#include "framework/json/parse.h"

namespace murmel {

std::optional<SpeechError> read_service_error(std::uint16_t status, std::string_view body) {
  if (status != 403 && status != 404 && status != 429) return std::nullopt;
  auto tree = vesk_json::parse_tree(body);
  if (!tree || !tree->is_object()) return std::nullopt;
  const vesk_json::JsonValue* error = tree->find("error");
  if (!error || !error->is_object()) return std::nullopt;
  const vesk_json::JsonValue* code = error->find("code");
  const std::string* code_text = code ? code->as_string() : nullptr;
  if (!code_text) return std::nullopt;
  if (std::find(SERVICE_ERROR_CODES.begin(), SERVICE_ERROR_CODES.end(), *code_text) == SERVICE_ERROR_CODES.end()) {
    return std::nullopt;
  }
  const vesk_json::JsonValue* message = error->find("message");
  const std::string* message_text = message ? message->as_string() : nullptr;
  return SpeechError{SpeechError::Reported{*code_text, message_text ? *message_text : *code_text}};
}

std::optional<SpeechError> refused_request_error(std::uint16_t status, std::string_view body) {
  if (auto reported = read_service_error(status, body)) return reported;
  if (status == 401 || status == 403) return SpeechError{SpeechError::Credentials{"HTTP " + status_text(status)}};
  return std::nullopt;
}

}  // namespace murmel
