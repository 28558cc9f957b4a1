#pragma once
// Plays samples into a FIFO source of the PulseAudio test server at the speed a microphone would
// deliver them, one 20 ms block at a time, and counts what it has played, so that a test can tie
// key presses to places in the recording.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/file_descriptor.h"

namespace vesk_testing {

// A file's bytes, empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Signed 16-bit little-endian samples as floats in -1..1.
inline std::vector<float> samples_of_s16le(const std::string& pcm) {
  std::vector<float> out;
  out.reserve(pcm.size() / 2);
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
    const auto raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[i])) |
                                               static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[i + 1]) << 8));
    out.push_back(static_cast<float>(raw) / 32767.0f);
  }
  return out;
}

class FifoPlayer {
 public:
  static constexpr std::size_t RATE = 16000;
  static constexpr std::size_t BLOCK = 320;

  FifoPlayer(std::filesystem::path fifo, std::vector<float> samples)
      : samples_(std::move(samples)), thread_([this, fifo = std::move(fifo)] { play(fifo); }) {}
  ~FifoPlayer() {
    stop();
    thread_.join();
  }
  FifoPlayer(const FifoPlayer&) = delete;
  FifoPlayer& operator=(const FifoPlayer&) = delete;

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  // Waits until at least `count` samples have been played (or the player has ended); the count.
  std::size_t wait_played(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return played_ >= count || ended_; });
    return played_;
  }
  std::size_t played() const {
    std::lock_guard lock(mutex_);
    return played_;
  }
  bool failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
  }

 private:
  void play(const std::filesystem::path& fifo) {
    vesk::FileDescriptor fd(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
    const auto start = std::chrono::steady_clock::now();
    std::size_t at = 0;
    bool ok = fd.get() >= 0;
    while (ok && at < samples_.size()) {
      {
        std::lock_guard lock(mutex_);
        if (stopped_) break;
      }
      const std::size_t n = std::min(BLOCK, samples_.size() - at);
      const auto* bytes = reinterpret_cast<const char*>(samples_.data() + at);
      std::size_t left = n * sizeof(float);
      while (ok && left > 0) {
        const ssize_t written = ::write(fd.get(), bytes, left);
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) {
          bytes += written;
          left -= static_cast<std::size_t>(written);
        }
      }
      at += n;
      {
        std::lock_guard lock(mutex_);
        played_ = at;
      }
      changed_.notify_all();
      // The pace of a microphone, not a wait for a result.
      std::this_thread::sleep_until(start + std::chrono::microseconds(at * 1'000'000 / RATE));
    }
    std::lock_guard lock(mutex_);
    failed_ = !ok;
    ended_ = true;
    changed_.notify_all();
  }

  const std::vector<float> samples_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t played_ = 0;
  bool stopped_ = false;
  bool ended_ = false;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace vesk_testing
