/*
 * Pins down the texts of AccountError and the rules that turn an error body into a code. The cases
 * show two levels of strictness: parse_account_error_body accepts a code that is not on the known
 * list, while http_with_known_code and map_native_error replace such a code with "unknown". The
 * tests call the functions directly and need no server or runtime.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/account/account_error.h"

namespace murmel {
namespace {

TEST(AccountError, DisplayTexts) {
  const std::pair<AccountError, std::string> cases[] = {
      {AccountError::network("timed out"), "could not reach the sign-in service: timed out"},
      {AccountError::declined(), "sign-in was declined in the browser"},
      {AccountError::expired(), "the sign-in code expired; start again"},
      {AccountError::unverified(), "verify your email before signing in"},
      {AccountError::signed_out(), "signed out: sign in again"},
      {AccountError::refused(), "the account service did not accept the sign-in"},
      {AccountError::http("rate_limited", 429), "the service answered HTTP 429: rate_limited"},
      {AccountError::unexpected("invalid OAuth response"), "unexpected answer from the service: invalid OAuth response"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

// A code the service chose stays on one line of bounded length in the text the log and the
// account page show.
TEST(AccountError, TheServicesWordsAreOneBoundedLine) {
  // The raw string holds JSON escapes, so the line breaks appear only once the body is parsed.
  // Each control character becomes one space: the single \n gives one, and the \r\n before "end"
  // gives two.
  const AccountError forged = parse_account_error_body(
      R"({"error":{"code":"bad\n1767225600.000 PANIC in thread main: forged\r\nend"}})", 400);
  EXPECT_EQ(to_string(forged), "the service answered HTTP 400: bad 1767225600.000 PANIC in thread main: forged  end");
  // 512 << 10 is 524288 characters, of which the text keeps the first 300 and adds an ellipsis.
  const std::string huge(512 << 10, 'c');
  const std::string text = to_string(parse_account_error_body(R"({"error":{"code":")" + huge + R"("}})", 400));
  EXPECT_EQ(text, "the service answered HTTP 400: " + std::string(300, 'c') + "\u2026");
}

TEST(AccountError, KnownCodesMatchExactly) {
  // The size is fixed here on purpose of the check itself: adding or removing a known code must be
  // matched by a change to this number.
  EXPECT_EQ(KNOWN_ACCOUNT_CODES.size(), 20u);
  for (std::string_view code : KNOWN_ACCOUNT_CODES) {
    EXPECT_EQ(AccountError::http_with_known_code(code, 400), AccountError::http(std::string(code), 400));
  }
  // Other letter case, a trailing space, an empty string and no code at all each miss the list.
  // The status survives even though the code is replaced.
  const std::optional<std::string_view> unknown[] = {"Rate_Limited", "rate_limited ", "", "teapot", std::nullopt};
  for (const auto& code : unknown) {
    EXPECT_EQ(AccountError::http_with_known_code(code, 429), AccountError::http("unknown", 429));
  }
}

TEST(AccountError, ErrorBodyCode) {
  // The code may sit in error.code or be the "error" string itself. A code of the wrong type, a
  // body that is not an object and text after the closing brace all end as "unknown".
  const std::pair<std::string, std::string> cases[] = {
      {R"({"error": {"code": "rate_limited"}})", "rate_limited"},
      {R"({"error": {"code": "invalid_grant", "message": "..."}})", "invalid_grant"},
      {R"({"error": "invalid_grant"})", "invalid_grant"},
      // Not checked against the known codes.
      {R"({"error": {"code": "Rate_Limited"}})", "Rate_Limited"},
      {R"({"error": {"code": 42}})", "unknown"},
      {R"({"error": {"message": "x"}})", "unknown"},
      {R"({"error": null})", "unknown"},
      {R"(["error"])", "unknown"},
      {"", "unknown"},
      {"<html>busy</html>", "unknown"},
      {R"({"error": "x"} trailing)", "unknown"},
  };
  for (const auto& [body, code] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(parse_account_error_body(body, 429), AccountError::http(code, 429));
  }
  EXPECT_EQ(to_string(parse_account_error_body(R"({"error": {"code": "rate_limited"}})", 429)),
            "the service answered HTTP 429: rate_limited");
}

TEST(AccountError, NativeRequestFailures) {
  // Network and Unexpected errors lose their detail to a fixed text, so the parser's or socket's
  // wording does not reach the password sign-in's result.
  EXPECT_EQ(map_native_error(AccountError::network("connection reset")),
            AccountError::network("native account request failed"));
  EXPECT_EQ(map_native_error(AccountError::unexpected("expected value at line 1 column 1")),
            AccountError::unexpected("invalid OAuth response"));
  // The same "Rate_Limited" that the body parser lets through is replaced here, while "locked_out"
  // keeps both its name and its status.
  EXPECT_EQ(map_native_error(AccountError::http("Rate_Limited", 429)), AccountError::http("unknown", 429));
  EXPECT_EQ(map_native_error(AccountError::http("locked_out", 423)), AccountError::http("locked_out", 423));
  // Kinds that carry no text or code from outside pass through unchanged.
  for (const AccountError& plain : {AccountError::declined(), AccountError::expired(), AccountError::unverified(),
                                    AccountError::signed_out(), AccountError::refused()}) {
    EXPECT_EQ(map_native_error(plain), plain);
  }
}

}  // namespace
}  // namespace murmel
