#pragma once
// A private PulseAudio server for tests: no sound card, its own runtime folder, two FIFO-fed
// sources ("fifo_a", the default, and "fifo_b", so a moved default stream has somewhere to go)
// at 48 kHz mono float, and one null sink ("null_sink"). A test may add sources and sinks of more
// channels, laid out as users' devices are. While it lives, PULSE_SERVER in this process points
// at it; it is stopped at the end.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/real_components.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_testing {

class PulseServer {
 public:
  static constexpr std::uint32_t kFifoRate = 48000;

  // Fails with the reason (and the server's last words) when it cannot start.
  static std::expected<std::unique_ptr<PulseServer>, std::string> start();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  const std::string& address() const { return address_; }
  std::filesystem::path fifo(const std::string& source) const { return dir_.path() / (source + ".fifo"); }

  // Runs pactl against this server: its standard output, or why it failed.
  std::expected<std::string, std::string> pactl(const std::vector<std::string>& args) const;

  // One more FIFO-fed source or null sink at 48 kHz float, its channels laid out as `channel_map`
  // says in pactl's names ("front-left,front-right,rear-left,rear-right"), one channel a name.
  std::expected<void, std::string> add_fifo_source(const std::string& name, const std::string& channel_map);
  std::expected<void, std::string> add_null_sink(const std::string& name, const std::string& channel_map);

  // Stops the server's process (SIGSTOP) without ending it, as a hung server is: its socket still
  // takes connections and requests, and nothing answers them until `resume` (SIGCONT).
  void pause() const;
  void resume() const;

  // Writes samples into a source's FIFO; blocks while the server has not read them yet.
  bool write_fifo(const std::string& source, std::span<const float> samples) const;

  // What the server wrote to its log so far (for failure messages).
  std::string log() const;

  // Ends the server at once, as a crash does: its clients see the connection drop.
  void kill_server();
  // A fresh server at the same address, with the same two sources and sink, in place of the one
  // that ran (killed first when it still runs). Sources a test loaded itself are gone.
  std::expected<void, std::string> restart();

 private:
  PulseServer() = default;
  // Starts the server process and waits until it is ready.
  std::expected<void, std::string> launch();
  void end_server(int signal_number);
  void drain_log(int fd);

  ScratchDir dir_{"murmel-pulse"};
  std::string address_;
  pid_t pid_ = -1;
  std::thread log_reader_;
  mutable std::mutex log_mutex_;
  std::string log_;
  std::optional<std::string> previous_server_env_;
};

}  // namespace vesk_testing

// In a test body: starts a server bound to `server`; without one the test skips, or fails in CI.
#define VESK_START_PULSE_SERVER(server)                        \
  auto server##_started = ::vesk_testing::PulseServer::start(); \
  VESK_END_TEST_WITHOUT(server##_started)                       \
  [[maybe_unused]] ::vesk_testing::PulseServer& server = **server##_started
