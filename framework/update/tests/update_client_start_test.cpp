/*
 * Runs start_update_client against small install folders on disk and a fetcher that fails at once,
 * so no request reaches a network. Install writes the executable and its configuration and reads
 * them back through UpdateConfig::from_executable, while Started supplies the start options and
 * gathers the log lines. The tests cover three outcomes: no client for a bad configuration, a
 * client with a running worker, and a client in the Failed phase when the thread cannot start.
 */
#include "framework/update/update_client_start.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "framework/testing/eventually.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_state_files.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;
using vesk_testing::write_file;

using vesk_update_testing::public_key_text;

// `extra` lands just before the closing brace, so it must begin with a comma to keep the JSON
// valid.
std::string offline_config_json(std::string_view key, std::string_view extra = "") {
  return fmt::format(
      R"({{"feed_url": "http://127.0.0.1:9/feed", "public_key": "{}", "app_id": "ai.murmel.app", "version": "1.2.0", "layout": "linux_dir"{}}})",
      key, extra);
}

// An install folder B/bin/murmel whose B/vesk-update.json holds `config` (none when empty).
struct Install {
  vesk_testing::ScratchDir dir{"murmel-start"};
  fs::path exe = dir.path() / "B/bin/murmel";
  std::string home = (dir.path() / "home").string();
  explicit Install(const std::string& config) {
    write_file(exe, "#!");
    if (!config.empty()) write_file(dir.path() / "B/vesk-update.json", config);
  }
  // An absent override means the scratch home, while an engaged but empty string is passed on as
  // an empty HOME. The last argument stays nullopt, so the data folder follows from the home given
  // here.
  std::expected<UpdateConfig, UpdateError> read(std::optional<std::string> home_override = std::nullopt) const {
    return UpdateConfig::from_executable(exe, home_override ? home_override : std::optional(home), std::nullopt);
  }
};

struct Started {
  std::vector<std::string> lines;
  UpdateClientStart start() {
    UpdateClientStart s;
    // The callback holds `this`, so a Started must outlive the client built from it; the tests
    // declare it first for that reason. Each line is copied because the view may not outlast the
    // call.
    s.log = [this](std::string_view line) { lines.emplace_back(line); };
    s.fetcher = [](std::string_view url, std::uint64_t, const FetchProgress&) -> std::expected<std::string, UpdateError> {
      return std::unexpected(UpdateError{UpdateError::Download{std::string(url) + ": offline"}});
    };
    return s;
  }
};

// Linux lists each thread of the process under /proc/self/task, with its name in `comm`. A thread
// that ends between listing and opening only makes getline fail and is passed over.
bool thread_named(std::string_view name) {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

TEST(UpdateClientStart, ConfigurationProblemsTurnUpdatesOffWithOneLine) {
  struct Case {
    std::string config;
    std::optional<std::string> home;
    std::string line;
  };
  // 44 Base64 characters whose 32 bytes are no point of the curve.
  const std::string no_point = vesk_update_testing::base64(std::string(31, '\xff') + '\x7f');
  const Case cases[] = {
      {"", std::nullopt, "updates: off (no vesk-update.json in this app; pack it with [update] in vesk.toml)"},
      {offline_config_json(no_point), std::nullopt,
       "updates: off (update key: public key is not a valid Ed25519 key: not a valid point encoding)"},
      {offline_config_json(public_key_text()), std::string(),
       "updates: off (no user data directory (HOME / LOCALAPPDATA is not set))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Install install(c.config);
    Started started;
    EXPECT_FALSE(start_update_client(install.read(c.home), started.start()));
    EXPECT_EQ(started.lines, std::vector<std::string>{c.line});
  }
}

TEST(UpdateClientStart, AValidConfigurationStartsTheWorker) {
  Install install(offline_config_json(public_key_text(), R"(, "unknown": [1, 2])"));
  const auto config = install.read();
  ASSERT_TRUE(config) << to_string(config.error());
  Saved saved;
  saved.staged = Staged{"1.3.0", {}, ArtifactKind::bundle, (config->updates_dir / "staged/1.3.0").string()};
  // The state must be on disk before the start: the saved 1.3.0 is what puts the new client
  // straight into Ready.
  save_update_state(*config, saved);

  Started started;
  const auto client = start_update_client(*config, started.start());
  ASSERT_TRUE(client);
  EXPECT_EQ(started.lines, std::vector<std::string>{"updates: version 1.2.0 checks http://127.0.0.1:9/feed"});
  EXPECT_EQ(client->state.phase, UpdatePhase::Ready);
  // The thread names itself once it runs.
  EXPECT_TRUE(vesk_testing::eventually([] { return thread_named("vesk-update"); }));
  {
    // Setting the flag under the mutex keeps a worker that checks it under the same lock from
    // missing the wake-up between its check and its wait.
    std::lock_guard lock(client->state_mutex);
    client->state.stop = true;
  }
  client->wake.notify_all();
}

TEST(UpdateClientStart, AWorkerThatCannotStartLeavesAFailedClient) {
  Install install(offline_config_json(public_key_text()));
  Started started;
  auto start = started.start();
  // The worker function is dropped without being run. Unlike a configuration error, this failure
  // still yields a client, whose last event carries the reason.
  start.start_thread = [](std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("Resource temporarily unavailable"));
  };
  const auto client = start_update_client(install.read(), std::move(start));
  ASSERT_TRUE(client);
  EXPECT_EQ(client->state.phase, UpdatePhase::Failed);
  ASSERT_FALSE(client->state.events.empty());
  EXPECT_EQ(std::get<ErrorText>(client->state.events.back()).text,
            "cannot start the update worker: Resource temporarily unavailable");
}

}  // namespace
}  // namespace vesk_update
