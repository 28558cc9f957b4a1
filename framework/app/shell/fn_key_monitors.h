#pragma once
// The Fn key monitors a shell keeps. The shell does not report Fn to windows as a key; it hands
// each press and release to the monitors the loop installed instead. Dropping a registration
// removes its monitor, also after the shell itself is gone. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace vesk_app {

// Called with true when the Fn key goes down and false when it goes up.
using FnKeyHandler = std::function<void(bool pressed)>;

// An installed monitor; its destruction removes the monitor.
class FnKeyMonitorRegistration {
 public:
  virtual ~FnKeyMonitorRegistration() = default;
};

class FnKeyMonitors {
 public:
  std::unique_ptr<FnKeyMonitorRegistration> add(FnKeyHandler handler);
  // Every installed monitor hears the transition, in the order they were installed.
  void notify(bool pressed) const;
  bool empty() const { return handlers_->empty(); }

 private:
  struct Handlers : std::map<std::uint64_t, FnKeyHandler> {
    std::uint64_t next_id = 0;
  };
  std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
};

}  // namespace vesk_app
