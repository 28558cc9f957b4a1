// The service against an account service that answers with what it was sent: the refresh tokens,
// the bearer token, lines of its own and huge codes. What reaches the log file is checked, not a
// copy of what the service would do.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/log/log_writer.h"
#include "app/service/account_events.h"
#include "app/service/tests/service_harness.h"
#include "framework/base/peer_text.h"

namespace murmel_app {
namespace {

using testing::json_reply;

// Tokens with the characters form and percent encoding change.
constexpr std::string_view kFirstRefresh = "rt/First+Secret==";
constexpr std::string_view kSecondRefresh = "rt/Second+Secret==";
constexpr std::string_view kBearer = "ID/Secret+Bearer==";

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The refresh grants are answered in turn by these; the last one repeats.
enum class Grant { EchoForm, EchoRaw, ForgedLines, HugeCode, HugeAnswer, Tokens, EchoFormAgain };

// A JSON string's contents for `text` (which holds no quote or backslash of its own).
std::string json_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The account service and the product API: every answer but one failure repeats what it got.
vesk_loopback::HttpServerOptions echoing_service() {
  auto state = std::make_shared<std::pair<std::mutex, int>>();
  vesk_loopback::HttpServerOptions options;
  options.lifetime = std::chrono::minutes(5);
  options.handler = [state](const vesk_loopback::HttpRequestRecord& request) {
    if (request.target.starts_with("/v1/me")) {
      return json_reply(500, fmt::format(R"({{"error":{{"code":"{}"}}}})",
                                         json_text(request.header("Authorization").value_or(""))));
    }
    std::lock_guard lock(state->first);
    const auto grant = static_cast<Grant>(std::min(state->second++, static_cast<int>(Grant::EchoFormAgain)));
    switch (grant) {
      case Grant::EchoForm:
      case Grant::EchoFormAgain:
        return json_reply(400, fmt::format(R"({{"error":"got {}"}})", request.body));
      case Grant::EchoRaw:
        return json_reply(400, fmt::format(R"({{"error":{{"code":"token {} refused"}}}})", kFirstRefresh));
      case Grant::ForgedLines:
        return json_reply(400, R"({"error":"bad\n1767225600.000 PANIC in thread main: forged\nend"})");
      case Grant::HugeCode:
        return json_reply(400, fmt::format(R"({{"error":"{}"}})", std::string(512 << 10, 'c')));
      case Grant::HugeAnswer:
        return json_reply(400, fmt::format(R"({{"error":"{}"}})", std::string(8 << 20, 'c')));
      case Grant::Tokens:
        break;
    }
    return json_reply(200, fmt::format(R"({{"id_token":"{}","refresh_token":"{}","expires_in":3600}})", kBearer,
                                       kSecondRefresh));
  };
  return options;
}

// A service whose log is the application's log writer with a file.
struct LoggedService {
  testing::ServiceRig rig{"murmel-echoed"};
  vesk_loopback::HttpServer server{echoing_service()};
  std::filesystem::path log_file = rig.data.path() / "murmel.log";
  int echo_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  LogWriter writer{echo_fd};
  std::unique_ptr<DictationService> service;

  ~LoggedService() {
    service.reset();
    ::close(echo_fd);
  }

  void open() {
    EXPECT_TRUE(writer.set_file(log_file));
    ServiceStart start = rig.in_process_start(server.url(""));
    auto store = std::make_shared<vesk_platform::InProcessSecretStore>();
    EXPECT_TRUE(store->store_secret(testing::refresh_item(), kFirstRefresh).take().has_value());
    SecretMap map;
    map[SecretKind::AccountRefresh] = murmel::make_token_cell(std::string(kFirstRefresh));
    start.ports.keys.emplace(std::make_unique<testing::SharedSecretStore>(store), std::move(map));
    start.log = [this](std::string_view line) { writer.write(line); };
    auto opened = open_service(std::move(start));
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    if (opened) service = std::move(*opened);
  }

  // Hands the service its next account report, skipping other events.
  void handle_next_report() {
    for (;;) {
      auto event = rig.inbox.second.recv_for(std::chrono::seconds(60));
      ASSERT_TRUE(event.has_value()) << "no account report arrived";
      if (std::holds_alternative<ServiceEvent::AccountReport>(event->kind)) {
        handle_account_event(*service, std::move(*event));
        return;
      }
    }
  }
  void refresh() {
    start_token_refresh(*service);
    handle_next_report();
  }
  std::vector<std::string> file_lines() const {
    std::istringstream in(file_text(log_file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST(NoTokenInLogs, EchoedTokensInEveryFormNeverReachTheLogFile) {
  LoggedService s;
  s.open();
  ASSERT_NE(s.service, nullptr);
  for (int grant = 0; grant <= static_cast<int>(Grant::HugeAnswer); ++grant) s.refresh();
  s.refresh();             // tokens: signed in, and the account information is asked for
  s.handle_next_report();  // the account information: an error that repeats the bearer header
  EXPECT_TRUE(s.service->signed_in);
  s.refresh();             // the second refresh token, echoed as it was sent

  // The service did receive every token, so each echo had something to repeat.
  const auto requests = s.server.requests();
  std::string received;
  for (const auto& request : requests) received += request.body + request.header("Authorization").value_or("") + "\n";
  EXPECT_NE(received.find(vesk::form_url_encode(kFirstRefresh)), std::string::npos);
  EXPECT_NE(received.find(vesk::form_url_encode(kSecondRefresh)), std::string::npos);
  EXPECT_NE(received.find("Bearer " + std::string(kBearer)), std::string::npos);

  const std::string log = file_text(s.log_file);
  EXPECT_NE(log.find("account: refresh failed: the service answered HTTP 400: unknown"), std::string::npos) << log;
  EXPECT_NE(log.find("account: account information not loaded: the service answered HTTP 500: unknown"),
            std::string::npos)
      << log;
  for (std::string_view secret : {kFirstRefresh, kSecondRefresh, kBearer}) {
    EXPECT_FALSE(vesk::repeats_secret(log, secret)) << secret << " appears in the log:\n" << log;
    // Nor in what the interface shows.
    const state::UiState ui = s.rig.ui();
    for (const std::string& notice : ui.notices) EXPECT_FALSE(vesk::repeats_secret(notice, secret)) << notice;
    EXPECT_FALSE(vesk::repeats_secret(ui.account.problem.value_or(""), secret)) << *ui.account.problem;
  }
}

// One answer, one log line: a code with line breaks cannot start stamped lines of its own, and a
// huge one does not become a huge line.
TEST(NoTokenInLogs, AServicesCodeIsOneShortLineInTheLogFile) {
  LoggedService s;
  s.open();
  ASSERT_NE(s.service, nullptr);
  for (int grant = 0; grant <= static_cast<int>(Grant::HugeAnswer); ++grant) s.refresh();
  // Every line of the file is "<stamp> <message>"; the failures are the last ones.
  std::vector<std::string> messages;
  for (const std::string& line : s.file_lines()) {
    const std::size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    messages.push_back(line.substr(space + 1));
  }
  const std::string prefix = "account: refresh failed: ";
  const std::vector<std::string> expected = {
      prefix + "the service answered HTTP 400: unknown",
      prefix + "the service answered HTTP 400: unknown",
      prefix + "the service answered HTTP 400: bad 1767225600.000 PANIC in thread main: forged end",
      prefix + "the service answered HTTP 400: " + std::string(vesk::PEER_TEXT_MAX_CHARS, 'c') + "\u2026",
      prefix + "unexpected answer from the service: answer larger than 1 MiB",
  };
  ASSERT_GE(messages.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(messages.end() - static_cast<std::ptrdiff_t>(expected.size()), messages.end()),
            expected);
  for (const std::string& message : messages) EXPECT_FALSE(message.starts_with("PANIC")) << message;
}

}  // namespace
}  // namespace murmel_app
