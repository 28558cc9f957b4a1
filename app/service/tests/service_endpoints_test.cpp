#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/service/service_endpoints.h"
#include "core/speech/endpoint.h"

namespace murmel_app {
namespace {

TEST(ServiceEndpoints, APlainHttpAccountServiceElsewhereIsRefusedAndLoggedWithoutItsValue) {
  struct Case {
    const char* auth_url;  // nullptr: unset
    std::string expected;
    bool refused;
  };
  const Case cases[] = {
      {nullptr, std::string(murmel::DEFAULT_AUTH_BASE_URL), false},
      {"http://127.0.0.1:7001//", "http://127.0.0.1:7001", false},
      {"https://auth.example/", "https://auth.example", false},
      {"http://user:hunter2@auth.example", std::string(murmel::DEFAULT_AUTH_BASE_URL), true},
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
    const std::vector<std::string> refusal = {
        "startup: MURMEL_AUTH_URL ignored: plain http is allowed only to this computer"};
    if (!murmel::api_base_url_choice().plain_http_refused) {
      EXPECT_EQ(lines, c.refused ? refusal : std::vector<std::string>{});
    }
  }
  unsetenv("MURMEL_AUTH_URL");
}

}  // namespace
}  // namespace murmel_app
