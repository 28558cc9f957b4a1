/*
 * Gathers the two base URLs and the sign-in client id into one value, logging a refused URL and
 * carrying on with the one the choice holds.
 */
#include "app/service/service_endpoints.h"

#include "core/speech/endpoint.h"

namespace murmel_app {

ServiceEndpoints read_service_endpoints(const std::function<void(std::string_view)>& log) {
  const murmel::BaseUrlChoice& api = murmel::api_base_url_choice();
  if (api.refused != murmel::BaseUrlRefusal::None) {
    log("startup: " + murmel::base_url_refusal(murmel::API_URL_VARIABLE, api.refused));
  }
  const murmel::BaseUrlChoice auth = murmel::base_url_from_env(murmel::AUTH_URL_VARIABLE, murmel::DEFAULT_AUTH_BASE_URL);
  if (auth.refused != murmel::BaseUrlRefusal::None) {
    log("startup: " + murmel::base_url_refusal(murmel::AUTH_URL_VARIABLE, auth.refused));
  }
  // The client id is no URL, so it gets neither the refusal check nor a log line.
  return ServiceEndpoints{api.url, auth.url,
                          murmel::env_or_default(murmel::AUTH_CLIENT_ID_VARIABLE, murmel::DEFAULT_AUTH_CLIENT_ID)};
}

}  // namespace murmel_app
