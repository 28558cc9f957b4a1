/*
 * Runs three token refreshes against a local service that repeats what it was sent, then searches
 * every place a token could have ended up. The first refresh replaces the token in the KeyStore,
 * so the two failing ones send the second token and get it back inside the answer. Standard error,
 * the error texts and all files in the data folder are collected and checked for each of the three
 * secrets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/log/log_writer.h"
#include "app/secrets/key_store.h"
#include "core/account/account_client.h"
#include "core/account/token_refresh.h"
#include "framework/loopback/http_server.h"
#include "framework/platform/in_process_secret_store.h"
#include "framework/runtime/runtime.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_app {
namespace {

// Letters and hyphens only, which form encoding leaves as they are, so a plain text search finds
// these values in a request body as well as in a log.
constexpr std::string_view kFirstRefresh = "RT-SECRET-FIRST";
constexpr std::string_view kSecondRefresh = "RT-SECRET-SECOND";
constexpr std::string_view kIdToken = "ID-SECRET-BEARER";

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The account service: the first refresh succeeds, every later one fails with an answer that
// repeats the form it received, once as the error code and once as a body the reader cannot read.
vesk_loopback::HttpServerOptions echoing_service() {
  // Shared pointers, so the count and its lock live on in the handler after this function returns,
  // and copies of the handler go on with the same count.
  auto served = std::make_shared<int>(0);
  auto mutex = std::make_shared<std::mutex>();
  vesk_loopback::HttpServerOptions options;
  options.handler = [served, mutex](const vesk_loopback::HttpRequestRecord& request) {
    std::lock_guard lock(*mutex);
    vesk_loopback::HttpReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    const int index = (*served)++;
    if (index == 0) {
      // Doubled braces are fmt's way of writing a single one.
      reply.body = fmt::format(R"({{"id_token":"{}","refresh_token":"{}","expires_in":3600}})", kIdToken, kSecondRefresh);
    } else if (index == 1) {
      reply.status = 400;
      // Well-formed JSON whose error code is the request's form. The client must not quote a code
      // it does not know, which is why the test expects "unknown".
      reply.body = R"({"error":"bad request: )" + request.body + R"(","error_description":")" + request.body + R"("})";
    } else {
      // Status and content type still promise JSON, but the body is plain text, so it fails at
      // parsing, where an error message could easily quote its input.
      reply.body = "received " + request.body;
    }
    return reply;
  };
  return options;
}

TEST(NoTokenInLogs, RefreshesLeaveNoTokenInLogsErrorsOrFiles) {
  vesk_testing::ScratchDir data_folder("murmel-data");
  const auto log_file = data_folder.path() / "murmel.log";
  // The slot can be set once per process, so this needs a process in which no earlier test has set
  // it.
  ASSERT_TRUE(set_log_file_path(log_file));

  vesk_runtime::Runtime runtime = *vesk_runtime::Runtime::start({.worker_threads = 1});
  vesk_loopback::HttpServer server(echoing_service());
  auto http = murmel::build_account_http_client(runtime.handle());
  ASSERT_TRUE(http.has_value());
  auto client = std::make_shared<const murmel::OAuthClient>(
      murmel::make_oauth_client(server.url(""), "identity_oauth_client_test", *http));
  KeyStore keys(std::make_unique<vesk_platform::InProcessSecretStore>(), {});
  ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, kFirstRefresh).has_value());
  auto bearer = murmel::make_token_cell();

  std::vector<std::string> error_texts;
  ::testing::internal::CaptureStderr();
  for (int round = 0; round < 3; ++round) {
    auto result = runtime.block_on(murmel::refresh_tokens(*client, *keys.get(SecretKind::AccountRefresh)));
    // The outer result says whether the refresh ran to its end; the inner one, tested next,
    // whether the service granted new tokens.
    ASSERT_TRUE(result.has_value());
    if (*result) {
      // What accepting the tokens does with them.
      bearer->set((*result)->id_token);
      // The rounds that follow read the token from the KeyStore again and so send this one.
      ASSERT_TRUE(keys.set(SecretKind::AccountRefresh, (*result)->refresh_token).has_value());
      log_line("account: signed in");
    } else {
      error_texts.push_back(murmel::to_string(result->error()));
      log_line("account: refresh failed: " + error_texts.back());
    }
  }
  const std::string echoed = ::testing::internal::GetCapturedStderr();

  // The service did receive both refresh tokens, so an echo had something to repeat.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].body.find(kFirstRefresh), std::string::npos);
  EXPECT_NE(requests[1].body.find(kSecondRefresh), std::string::npos);
  ASSERT_EQ(error_texts.size(), 2u);
  // The status is kept and the service's own code is not, although that code held the token.
  EXPECT_EQ(error_texts[0], "the service answered HTTP 400: unknown");

  std::vector<std::pair<std::string, std::string>> places = {{"standard error", echoed}};
  for (std::size_t i = 0; i < error_texts.size(); ++i) places.push_back({fmt::format("error {}", i), error_texts[i]});
  // Walks the whole folder, so any other file written beside the log is searched too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_folder.path())) {
    if (entry.is_regular_file()) places.push_back({entry.path().string(), file_text(entry.path())});
  }
  // Proves that the log was written and did record a failure; an empty file would pass the search
  // below without showing anything.
  EXPECT_NE(file_text(log_file).find("account: refresh failed"), std::string::npos);
  for (const auto& [place, text] : places) {
    for (std::string_view secret : {kFirstRefresh, kSecondRefresh, kIdToken}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " appears in " << place << ":\n" << text;
    }
  }
}

}  // namespace
}  // namespace murmel_app
