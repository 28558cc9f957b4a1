// What the README tells a user about the program's settings in the environment.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/secrets/load_secrets.h"
#include "core/speech/endpoint.h"
#include "main/tests/readme.h"

namespace murmel_main {
namespace {

// Every variable that points the program at other services is named, no other, with its default
// and the line the log writes when the rule refuses an address.
TEST(Readme, TheServiceAddressesSectionNamesEveryVariableTheProgramReads) {
  const std::string section = testing::readme_section("Service addresses");
  ASSERT_FALSE(section.empty());
  std::set<std::string> named;
  const std::regex variable("MURMEL_[A-Z_]+");
  for (auto at = std::sregex_iterator(section.begin(), section.end(), variable); at != std::sregex_iterator(); ++at) {
    named.insert(at->str());
  }
  EXPECT_EQ(named, (std::set<std::string>{std::string(murmel::API_URL_VARIABLE), std::string(murmel::AUTH_URL_VARIABLE),
                                          std::string(murmel::AUTH_CLIENT_ID_VARIABLE)}));
  for (const std::string_view text : {murmel::DEFAULT_API_BASE_URL, murmel::DEFAULT_AUTH_BASE_URL}) {
    EXPECT_NE(section.find(std::string(text)), std::string::npos) << text;
  }
  // The README wraps its lines; the refusal is compared with its spaces and line ends alike.
  const std::string flat = std::regex_replace(section, std::regex("\\s+"), " ");
  for (const auto why : {murmel::BaseUrlRefusal::PlainHttp, murmel::BaseUrlRefusal::NotAbsoluteHttps,
                         murmel::BaseUrlRefusal::UserInfo}) {
    const std::string line = "startup: " + murmel::base_url_refusal(murmel::API_URL_VARIABLE, why);
    EXPECT_NE(flat.find('"' + line + '"'), std::string::npos) << line;
  }
}

// The lines a user is told to look for after storing a sign-in are the ones start-up writes.
TEST(Readme, TheSigningInSectionQuotesTheLogLinesOfTheStart) {
  const std::string flat = std::regex_replace(testing::readme_section("Signing in"), std::regex("\\s+"), " ");
  ASSERT_FALSE(flat.empty());
  EXPECT_NE(flat.find('"' + murmel_app::no_stored_sign_in_line() + '"'), std::string::npos);
  EXPECT_NE(flat.find("\"account: signed in\""), std::string::npos);
}

}  // namespace
}  // namespace murmel_main
