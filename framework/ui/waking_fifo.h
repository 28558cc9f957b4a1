#pragma once
// A host's queue of work on the UI thread with a waker: pushing onto an empty queue asks the host
// for a turn (a new frame) once; further pushes before the host drains it do not ask again. The
// waker is called after the queue is released, so it may look at the queue.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "framework/ui/fifo.h"
#include "framework/ui/guarded.h"

namespace vesk_ui {

template <class T>
class WakingFifo {
 public:
  using Waker = std::shared_ptr<const std::function<void()>>;

  void push(T value) {
    bool was_empty = false;
    {
      auto fifo = fifo_.borrow_mut();
      was_empty = fifo->empty();
      fifo->push_back(std::move(value));
    }
    if (!was_empty) return;
    const Waker waker = *waker_.borrow();
    if (waker && *waker) (*waker)();
  }

  void set_waker(Waker waker) { Waker previous = std::exchange(*waker_.borrow_mut(), std::move(waker)); }
  std::optional<T> pop_front() { return fifo_.borrow_mut()->pop_front(); }
  std::size_t size() const { return fifo_.borrow()->size(); }

 private:
  Guarded<Fifo<T>> fifo_;
  Guarded<Waker> waker_;
};

}  // namespace vesk_ui
