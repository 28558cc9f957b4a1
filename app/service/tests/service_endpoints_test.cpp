#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "app/service/service_endpoints.h"
#include "core/speech/endpoint.h"

namespace murmel_app {
namespace {

// Every override that is not https or plain http to this computer, or that names a user, is
// refused at start with a line naming the variable, never its value.
TEST(ServiceEndpoints, AnUnsafeAccountServiceAddressIsRefusedAndLoggedWithoutItsValue) {
  const std::string plain_http = "startup: MURMEL_AUTH_URL ignored: plain http is allowed only to this computer";
  const std::string not_https = "startup: MURMEL_AUTH_URL ignored: the address is not an absolute https URL";
  const std::string user = "startup: MURMEL_AUTH_URL ignored: the address carries a user name or password";
  struct Case {
    const char* auth_url;  // nullptr: unset
    std::string expected;
    std::optional<std::string> refusal;
  };
  const std::string fallback(murmel::DEFAULT_AUTH_BASE_URL);
  const Case cases[] = {
      {nullptr, fallback, std::nullopt},
      {"http://127.0.0.1:7001//", "http://127.0.0.1:7001", std::nullopt},
      {"https://auth.example/", "https://auth.example", std::nullopt},
      {"http://auth.example", fallback, plain_http},
      {"auth.example.com", fallback, not_https},
      {"user:pw@auth.example.com", fallback, not_https},
      {"http://user:hunter2@auth.example", fallback, user},
  };
  unsetenv("MURMEL_AUTH_CLIENT_ID");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.auth_url ? c.auth_url : "unset");
    if (c.auth_url) {
      setenv("MURMEL_AUTH_URL", c.auth_url, 1);
    } else {
      unsetenv("MURMEL_AUTH_URL");
    }
    std::vector<std::string> lines;
    const ServiceEndpoints endpoints = read_service_endpoints([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(endpoints.auth_base_url, c.expected);
    EXPECT_EQ(endpoints.auth_client_id, murmel::DEFAULT_AUTH_CLIENT_ID);
    EXPECT_EQ(endpoints.api_base_url, murmel::api_base_url());
    if (murmel::api_base_url_choice().refused == murmel::BaseUrlRefusal::None) {
      EXPECT_EQ(lines, c.refusal ? std::vector<std::string>{*c.refusal} : std::vector<std::string>{});
    }
  }
  unsetenv("MURMEL_AUTH_URL");
}

}  // namespace
}  // namespace murmel_app
