#pragma once
// What building a speech service needs from the account, and how building can fail.
#include <string>
#include <variant>

#include "core/settings/settings.h"
#include "core/speech/token_cell.h"
#include "framework/runtime/runtime.h"

namespace murmel {

// The account/API context of the builders.
struct SpeechApiContext {
  std::string base_url;        // the service base URL
  SharedTokenCell token_cell;  // null when nobody is signed in
  vesk_runtime::Handle runtime;  // where background requests (warm-ups) run
};

struct BuildFailure {
  struct NotSignedIn {
    SpeechService service;
    bool operator==(const NotSignedIn&) const = default;
  };
  struct NotRealtime {
    SpeechService service;
    bool operator==(const NotRealtime&) const = default;
  };
  struct ClientFailed {
    std::string text;  // the HTTP client's own error text
    bool operator==(const ClientFailed&) const = default;
  };
  std::variant<NotSignedIn, NotRealtime, ClientFailed> kind;

  bool operator==(const BuildFailure&) const = default;
};

// orbent_relay is served as murmel, orbent_file as murmel_file; the model id stays as written.
SpeechService effective_service(SpeechService service);

}  // namespace murmel
