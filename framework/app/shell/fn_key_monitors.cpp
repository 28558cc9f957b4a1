/*
 * Keeps the Fn handlers in a map under rising ids and hands out registrations whose destruction
 * erases the matching entry. `notify` walks that map, so install order is call order.
 */
#include "framework/app/shell/fn_key_monitors.h"

#include <vector>

namespace vesk_app {
namespace {

class Registration final : public FnKeyMonitorRegistration {
 public:
  Registration(std::weak_ptr<std::map<std::uint64_t, FnKeyHandler>> handlers, std::uint64_t id)
      : handlers_(std::move(handlers)), id_(id) {}
  ~Registration() override {
    // The lock fails once the owning `FnKeyMonitors` is gone, so a late registration does nothing.
    if (const auto handlers = handlers_.lock()) handlers->erase(id_);
  }

 private:
  std::weak_ptr<std::map<std::uint64_t, FnKeyHandler>> handlers_;
  std::uint64_t id_;
};

}  // namespace

std::unique_ptr<FnKeyMonitorRegistration> FnKeyMonitors::add(FnKeyHandler handler) {
  const std::uint64_t id = handlers_->next_id++;
  handlers_->emplace(id, std::move(handler));
  return std::make_unique<Registration>(std::shared_ptr<std::map<std::uint64_t, FnKeyHandler>>(handlers_), id);
}

void FnKeyMonitors::notify(bool pressed) const {
  // A monitor may remove itself or another while it runs: call copies.
  std::vector<FnKeyHandler> current;
  // A handler removed midway still hears this transition through its copy.
  for (const auto& entry : *handlers_) current.push_back(entry.second);
  for (const FnKeyHandler& handler : current) handler(pressed);
}

}  // namespace vesk_app
