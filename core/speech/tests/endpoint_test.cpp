#include <gtest/gtest.h>
#include <openssl/provider.h>
#include <stdlib.h>

#include <thread>
#include <vector>

#include "core/speech/endpoint.h"
#include "core/speech/service_error.h"
#include "core/speech/service_headers.h"
#include "core/speech/status_text.h"
#include "core/speech/tls_provider.h"

namespace murmel {
namespace {

constexpr const char* VAR = "MURMEL_TEST_ENDPOINT_URL";

TEST(Endpoint, EnvOrDefaultTrimsWhiteSpaceAndTrailingSlashes) {
  struct Case {
    const char* name;
    const char* value;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {"unset", nullptr, "DEFAULT"},
      {"spaces and slashes", "  https://speech.example//  ", "https://speech.example"},
      {"bare slash", "/", "DEFAULT"},
      {"slashes only", "///", "DEFAULT"},
      {"white space only", " \t\n ", "DEFAULT"},
      {"empty", "", "DEFAULT"},
      {"unicode white space", "\u3000\u00a0https://speech.example/\u2003", "https://speech.example"},
      {"slash inside white space", " / ", "DEFAULT"},
      {"http base", "http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"path kept", "https://speech.example/api/", "https://speech.example/api"},
      {"not a URL is kept", "speech.example", "speech.example"},
      {"invalid UTF-8", "https://speech.example/\xff", "DEFAULT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.value) {
      setenv(VAR, c.value, 1);
    } else {
      unsetenv(VAR);
    }
    EXPECT_EQ(env_or_default(VAR, "DEFAULT"), c.expected);
  }
  unsetenv(VAR);
}

// Requests to a base URL carry passwords and tokens: an override is taken only when it is https,
// or plain http to this computer, and names no user. libcurl speaks plain http to an address
// without a scheme, so that is refused too.
TEST(Endpoint, OverridesOnlyHttpsOrPlainHttpToThisComputerWithoutAUser) {
  using R = BaseUrlRefusal;
  struct Case {
    const char* value;  // nullptr: unset
    BaseUrlChoice expected;
  };
  const Case cases[] = {
      {nullptr, {"DEFAULT", R::None}},
      {"  ", {"DEFAULT", R::None}},
      {"https://auth.example/", {"https://auth.example", R::None}},
      {"HTTPS://auth.example:8443/api", {"HTTPS://auth.example:8443/api", R::None}},
      {"http://127.0.0.1:8080//", {"http://127.0.0.1:8080", R::None}},
      {"http://127.3.4.5", {"http://127.3.4.5", R::None}},
      {"HTTP://LocalHost:9", {"HTTP://LocalHost:9", R::None}},
      {"http://[::1]:9/api", {"http://[::1]:9/api", R::None}},
      {"http://auth.example", {"DEFAULT", R::PlainHttp}},
      {"Http://10.0.0.1:80", {"DEFAULT", R::PlainHttp}},
      {"http://localhost.example.com", {"DEFAULT", R::PlainHttp}},
      {"auth.example.com", {"DEFAULT", R::NotAbsoluteHttps}},
      {"auth.example.com:443/v1", {"DEFAULT", R::NotAbsoluteHttps}},
      {"user:pw@auth.example.com", {"DEFAULT", R::NotAbsoluteHttps}},
      {"//auth.example.com", {"DEFAULT", R::NotAbsoluteHttps}},
      {"ftp://auth.example.com", {"DEFAULT", R::NotAbsoluteHttps}},
      {"http://", {"DEFAULT", R::NotAbsoluteHttps}},
      {"https://", {"DEFAULT", R::NotAbsoluteHttps}},
      {"http://user:secret@evil.example", {"DEFAULT", R::UserInfo}},
      {"https://user:secret@auth.example", {"DEFAULT", R::UserInfo}},
      {"http://user@127.0.0.1:9", {"DEFAULT", R::UserInfo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    EXPECT_EQ(base_url_or_default(c.value, "DEFAULT"), c.expected);
  }
  setenv(VAR, "auth.example.com", 1);
  EXPECT_EQ(base_url_from_env(VAR, "DEFAULT"), (BaseUrlChoice{"DEFAULT", R::NotAbsoluteHttps}));
  unsetenv(VAR);
  EXPECT_EQ(base_url_refusal("MURMEL_AUTH_URL", R::PlainHttp),
            "MURMEL_AUTH_URL ignored: plain http is allowed only to this computer");
  EXPECT_EQ(base_url_refusal("MURMEL_AUTH_URL", R::NotAbsoluteHttps),
            "MURMEL_AUTH_URL ignored: the address is not an absolute https URL");
  EXPECT_EQ(base_url_refusal("MURMEL_API_URL", R::UserInfo),
            "MURMEL_API_URL ignored: the address carries a user name or password");
  EXPECT_EQ(base_url_refusal("MURMEL_API_URL", R::None), "");
}

TEST(Endpoint, SecureOrLocalAddresses) {
  for (const char* url : {"https://auth.example/device?code=1", "http://127.0.0.1:4000/device", "http://localhost/x",
                          "http://[::1]/"}) {
    EXPECT_TRUE(is_https_or_local_http(url)) << url;
  }
  for (const char* url : {"http://auth.example/device", "mailto:someone@example.com", "javascript:alert(1)",
                          "file:///etc/passwd", "https://", "not a url", ""}) {
    EXPECT_FALSE(is_https_or_local_http(url)) << url;
  }
}

TEST(Endpoint, TheBaseUrlIsReadOnceAndTheDefaultIsABareHttpsUrl) {
  EXPECT_TRUE(DEFAULT_API_BASE_URL.starts_with("https://"));
  EXPECT_FALSE(DEFAULT_API_BASE_URL.ends_with("/"));
  setenv("MURMEL_API_URL", "  http://127.0.0.1:9//  ", 1);
  const std::string first = api_base_url();
  setenv("MURMEL_API_URL", "https://changed.example", 1);
  EXPECT_EQ(api_base_url(), first);
  EXPECT_EQ(first, "http://127.0.0.1:9");
  unsetenv("MURMEL_API_URL");
}

TEST(ServiceError, RepliesAreReadOnlyForKnownCodesOfSomeStatuses) {
  struct Case {
    const char* name;
    std::uint16_t status;
    const char* body;
    std::optional<SpeechError> read;     // read_service_error
    std::optional<SpeechError> refused;  // with the 401/403 rule
  };
  const auto reported = [](std::string code, std::string message) {
    return SpeechError{SpeechError::Reported{std::move(code), std::move(message)}};
  };
  const auto credentials = [](std::string text) { return SpeechError{SpeechError::Credentials{std::move(text)}}; };
  const Case cases[] = {
      {"429 known code", 429, R"({"error":{"code":"rate_limited"}})", reported("rate_limited", "rate_limited"),
       reported("rate_limited", "rate_limited")},
      {"429 with message", 429, R"({"error":{"code":"rate_limited","message":"slow down"}})",
       reported("rate_limited", "slow down"), reported("rate_limited", "slow down")},
      {"404 model", 404, R"({"error":{"code":"model_not_available","message":"m"}})",
       reported("model_not_available", "m"), reported("model_not_available", "m")},
      {"403 known code", 403, R"({"error":{"code":"model_not_available","message":7}})",
       reported("model_not_available", "model_not_available"), reported("model_not_available", "model_not_available")},
      {"403 unknown code", 403, R"({"error":{"code":"forbidden","message":"no"}})", std::nullopt,
       credentials("HTTP 403 Forbidden")},
      {"401 known code is not read", 401, R"({"error":{"code":"rate_limited"}})", std::nullopt,
       credentials("HTTP 401 Unauthorized")},
      {"429 code in another case", 429, R"({"error":{"code":"Rate_Limited"}})", std::nullopt, std::nullopt},
      {"500 with a known code", 500, R"({"error":{"code":"rate_limited"}})", std::nullopt, std::nullopt},
      {"599", 599, R"({"error":{"code":"rate_limited"}})", std::nullopt, std::nullopt},
      {"not JSON", 429, "Too Many Requests", std::nullopt, std::nullopt},
      {"cut JSON", 429, R"({"error":{"code":"rate_limited")", std::nullopt, std::nullopt},
      {"array", 429, R"([{"error":{"code":"rate_limited"}}])", std::nullopt, std::nullopt},
      {"error not an object", 429, R"({"error":"rate_limited"})", std::nullopt, std::nullopt},
      {"code not a string", 429, R"({"error":{"code":1}})", std::nullopt, std::nullopt},
      {"403 empty body", 403, "", std::nullopt, credentials("HTTP 403 Forbidden")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_service_error(c.status, c.body), c.read);
    EXPECT_EQ(refused_request_error(c.status, c.body), c.refused);
  }
  EXPECT_EQ(to_string(*refused_request_error(403, "{}")),
            "the speech service refused the credentials: HTTP 403 Forbidden");
}

TEST(StatusText, RegistryPhrasesAndUnknownCodes) {
  const std::pair<std::uint16_t, const char*> cases[] = {
      {200, "200 OK"},
      {401, "401 Unauthorized"},
      {403, "403 Forbidden"},
      {413, "413 Content Too Large"},
      {422, "422 Unprocessable Content"},
      {429, "429 Too Many Requests"},
      {503, "503 Service Unavailable"},
      {418, "418 <unknown status code>"},
      {599, "599 <unknown status code>"},
      {0, "0 <unknown status code>"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
}

TEST(ServiceHeaders, TheTokenIsReadWhenTheRequestIsBuilt) {
  auto cell = make_token_cell("first");
  EXPECT_EQ(service_headers(*cell, std::nullopt), (std::vector<ServiceHeader>{{"authorization", "Bearer first"}}));
  cell->set("refreshed");
  EXPECT_EQ(service_headers(*cell, "eng-3-17"),
            (std::vector<ServiceHeader>{{"authorization", "Bearer refreshed"}, {"x-murmel-dictation", "eng-3-17"}}));
}

TEST(TlsProvider, ConcurrentFirstCallsInstallOnce) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back(install_tls_provider);
  for (auto& t : threads) t.join();
  EXPECT_TRUE(tls_provider_installed());
  EXPECT_EQ(OSSL_PROVIDER_available(nullptr, "default"), 1);
  install_tls_provider();  // later calls change nothing
  EXPECT_TRUE(tls_provider_installed());
}

}  // namespace
}  // namespace murmel
