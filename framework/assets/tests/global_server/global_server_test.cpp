// The process-wide default server. It lives as long as the process, so it has an executable of
// its own: no other test's threads or loads mix with the ones counted here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/assets/default_asset_server.h"

namespace vesk_assets {
namespace {

// The names the system reports for this process's threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

std::vector<std::string> asset_worker_names() {
  std::vector<std::string> workers;
  for (std::string& name : thread_names()) {
    if (name.starts_with("vesk-asset-")) workers.push_back(std::move(name));
  }
  std::sort(workers.begin(), workers.end());
  return workers;
}

// A new thread names itself once it runs, so the names settle a moment after the server is built:
// this waits for that state, or gives what it saw by the deadline.
std::vector<std::string> settled_worker_names(std::size_t expected_count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<std::string> names = asset_worker_names();
  while (names.size() < expected_count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    names = asset_worker_names();
  }
  return names;
}

TEST(GlobalAssetServer, ConcurrentFirstCallersShareOneServerWithOneSetOfWorkers) {
  ASSERT_TRUE(asset_worker_names().empty());
  std::array<std::shared_ptr<AssetServer>, 2> servers;
  {
    std::latch start(servers.size());
    std::vector<std::jthread> callers;
    for (auto& server : servers) {
      callers.emplace_back([&start, &server] {
        start.arrive_and_wait();
        server = global_asset_source();
      });
    }
  }
  ASSERT_NE(servers[0], nullptr);
  EXPECT_EQ(servers[0], servers[1]);
  EXPECT_EQ(global_asset_source(), servers[0]);

  const std::size_t workers = default_worker_count();
  EXPECT_EQ(servers[0]->worker_count(), workers);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < workers; ++i) expected.push_back("vesk-asset-" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(settled_worker_names(workers), expected);
}

}  // namespace
}  // namespace vesk_assets
