#pragma once
// A callback shared by every copy of the handle that holds it. Handles are made before the host's
// event sink exists, so each starts as a callback that does nothing and is replaced in place once
// the sink is there; every copy made earlier then reaches the real one.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace murmel_app {

template <typename... Args>
class SharedCallback {
 public:
  SharedCallback() : cell_(std::make_shared<Cell>()) {}

  // Replaces the callback for every copy; an empty function makes it do nothing again.
  void replace(std::function<void(Args...)> callback) const {
    const std::lock_guard lock(cell_->mutex);
    cell_->callback = std::move(callback);
  }

  // Runs outside the lock, so the callback may replace itself or call other callbacks.
  void operator()(Args... args) const {
    std::function<void(Args...)> callback;
    {
      const std::lock_guard lock(cell_->mutex);
      callback = cell_->callback;
    }
    if (callback) callback(args...);
  }

 private:
  struct Cell {
    std::mutex mutex;
    std::function<void(Args...)> callback;
  };
  std::shared_ptr<Cell> cell_;
};

}  // namespace murmel_app
