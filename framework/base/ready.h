#pragma once
// An operation's result that is already complete when the call returns, handed over exactly once.
// Ports whose platform answers at once (the clipboard's text write, the secret store) return it
// where an asynchronous port would return a future, so callers treat both alike.
#include <optional>
#include <utility>

#include "framework/base/fatal.h"

namespace vesk {

template <class T>
class Ready {
 public:
  explicit Ready(T value) : value_(std::move(value)) {}

  Ready(Ready&&) noexcept = default;
  Ready& operator=(Ready&&) noexcept = default;
  Ready(const Ready&) = delete;
  Ready& operator=(const Ready&) = delete;

  // Whether the result is still here to be taken.
  bool pending() const { return value_.has_value(); }

  // Hands the result over; a second take is a programming error.
  T take() {
    if (!value_) fatal("a ready result was taken twice");
    T out = std::move(*value_);
    value_.reset();
    return out;
  }

 private:
  std::optional<T> value_;
};

}  // namespace vesk
