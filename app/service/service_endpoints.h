#pragma once
// Where the service's clients go, read once from the environment by the service thread.
#include <functional>
#include <string>
#include <string_view>

namespace murmel_app {

struct ServiceEndpoints {
  std::string api_base_url;   // speech, cleanup and account information
  std::string auth_base_url;  // sign-in, tokens, device approval
  std::string auth_client_id;
};

// MURMEL_API_URL, MURMEL_AUTH_URL and MURMEL_AUTH_CLIENT_ID, each with its built-in default. A
// base URL that is not https or plain http to this computer, or that names a user, is refused for
// the default and logged as "startup: <variable> ignored: <why>" (murmel::base_url_refusal).
ServiceEndpoints read_service_endpoints(const std::function<void(std::string_view)>& log);

}  // namespace murmel_app
