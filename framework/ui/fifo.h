#pragma once
// A first-in first-out queue on one growing ring of slots. std::deque frees and allocates a block
// every few dozen pushes and pops even when it never holds more than one element; the effect
// queues push and pop on every write, and a steady write must allocate nothing, so this ring only
// grows (doubling) and never gives memory back.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace vesk_ui {

template <class T>
class Fifo {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  void push_back(T value) {
    if (size_ == slots_.size()) grow();
    slots_[(head_ + size_) & (slots_.size() - 1)] = std::move(value);
    ++size_;
  }

  std::optional<T> pop_front() {
    if (size_ == 0) return std::nullopt;
    std::optional<T> front(std::move(slots_[head_]));
    slots_[head_] = T{};
    head_ = (head_ + 1) & (slots_.size() - 1);
    --size_;
    return front;
  }

 private:
  void grow() {
    std::vector<T> bigger(slots_.empty() ? 8 : slots_.size() * 2);
    for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(slots_[(head_ + i) & (slots_.size() - 1)]);
    slots_ = std::move(bigger);
    head_ = 0;
  }

  // Its size is zero or a power of two, so positions wrap with a mask.
  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace vesk_ui
