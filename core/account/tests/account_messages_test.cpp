/*
 * Feeds fixed response bodies to the account message parsers and compares whole results, with no
 * server or runtime involved. Bodies that cannot be read must come back as errors of kind
 * Unexpected, while a body that is no OAuth error gives an empty optional. The last test covers
 * the request side: form encoding and the trimming of base URLs.
 */
#include <gtest/gtest.h>

#include "core/account/account_client.h"
#include "core/account/account_messages.h"
#include "core/account/tests/account_test_support.h"

namespace murmel {
namespace {

TEST(AccountMessages, TokenResponses) {
  struct Case {
    const char* body;
    std::expected<TokenResponse, AccountError> expected;
  };
  const AccountError no_id = AccountError::unexpected("the token response has no ID token");
  // A missing expires_in reads as 0, and a null or empty refresh_token counts as absent. An empty
  // id_token gives the same error as a missing one.
  const Case cases[] = {
      {R"({"id_token":"id","refresh_token":"rt","expires_in":60,"scope":"openid"})", TokenResponse{"id", "rt", 60}},
      {R"({"id_token":"id"})", TokenResponse{"id", std::nullopt, 0}},
      {R"({"id_token":"id","refresh_token":"","expires_in":5})", TokenResponse{"id", std::nullopt, 5}},
      {R"({"id_token":"id","refresh_token":null})", TokenResponse{"id", std::nullopt, 0}},
      {R"({"id_token":""})", std::unexpected(no_id)},
      {R"({"refresh_token":"rt"})", std::unexpected(no_id)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_token_response(c.body), c.expected) << c.body;
  // Unreadable bodies carry the reader's own text.
  for (const char* body : {"not json", R"({"id_token":7})", R"({"id_token":"a","id_token":"b"})",
                           R"({"id_token":"a","expires_in":-1})"}) {
    const auto parsed = parse_token_response(body);
    ASSERT_FALSE(parsed.has_value()) << body;
    EXPECT_EQ(parsed.error().kind, AccountError::Kind::Unexpected) << body;
    // The detail must differ from the missing-token text, which shows that the body failed while
    // being read and not at the later ID token check.
    EXPECT_NE(parsed.error().detail, no_id.detail) << body;
  }
}

TEST(AccountMessages, OAuthErrorsAndDeviceCodes) {
  EXPECT_EQ(parse_oauth_error(R"({"error":"slow_down","error_description":"wait"})"), OAuthError{"slow_down"});
  // Only a string under "error" counts, so the nested {"error":{"code":"x"}} form gives nullopt
  // too.
  for (const char* body : {R"({"error":{"code":"x"}})", R"(["error"])", "<html>", R"({"code":"x"})"}) {
    EXPECT_EQ(parse_oauth_error(body), std::nullopt) << body;
  }
  // Unknown members are skipped, and null for an optional field equals leaving it out.
  const auto code = read_account_message<DeviceCode>(
      R"({"device_code":"d","user_code":"u","verification_uri":"https://a","verification_uri_complete":null,)"
      R"("expires_in":9,"extra":[1]})");
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, (DeviceCode{"d", "u", "https://a", std::nullopt, 9, std::nullopt}));
  // A number in quotes and a repeated key are both refused.
  for (const char* body :
       {R"({"device_code":"d","user_code":"u","verification_uri":"https://a","expires_in":"9"})",
        R"({"device_code":"d","device_code":"e","user_code":"u","verification_uri":"https://a","expires_in":9})"}) {
    const auto bad = read_account_message<DeviceCode>(body);
    ASSERT_FALSE(bad.has_value()) << body;
    EXPECT_EQ(bad.error().kind, AccountError::Kind::Unexpected);
  }
}

TEST(AccountClient, FormEncodingAndBaseUrls) {
  EXPECT_EQ(form_encode({{"scope", "openid offline_access"}, {"a&b", "x=y/z~*-._"}, {"utf8", "\xC3\xA9"}}),
            "scope=openid+offline_access&a%26b=x%3Dy%2Fz%7E*-._&utf8=%C3%A9");
  EXPECT_EQ(form_encode({}), "");
  EXPECT_EQ(make_oauth_client("https://auth.example//", "c", nullptr).base_url, "https://auth.example");
  EXPECT_EQ(make_account_api("https://api.example/", nullptr).base_url, "https://api.example");
}

}  // namespace
}  // namespace murmel
