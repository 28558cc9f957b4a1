#pragma once
// The host's activity interface: the service holds a token while dictation work is under way, so
// that a host which throttles idle applications leaves it at full speed. Linux throttles no
// application for being idle, so the desktop host only counts the live tokens; the count is what
// tests and diagnostics read.
#include <atomic>
#include <cstddef>
#include <memory>

namespace murmel_app {

// Held while work is under way; the activity ends when the last token is released.
class ActivityToken {
 public:
  virtual ~ActivityToken() = default;
};

class HostActivity {
 public:
  virtual ~HostActivity() = default;
  virtual std::unique_ptr<ActivityToken> begin_activity() = 0;
};

class ActivityCounter final : public HostActivity, public std::enable_shared_from_this<ActivityCounter> {
 public:
  static std::shared_ptr<ActivityCounter> create() { return std::shared_ptr<ActivityCounter>(new ActivityCounter()); }

  std::unique_ptr<ActivityToken> begin_activity() override;
  // How many tokens are alive now.
  std::size_t live_tokens() const { return live_.load(); }

 private:
  ActivityCounter() = default;
  class Token;
  std::atomic<std::size_t> live_{0};
};

}  // namespace murmel_app
