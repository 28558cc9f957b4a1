#pragma once
// A value of any movable type behind one pointer: what finished asynchronous UI work hands to the
// views. It owns nothing tied to a thread, so it may be made on one thread and taken on another.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vesk_ui {

class BoxedValue {
 public:
  BoxedValue() = default;

  template <class T, class Value = std::decay_t<T>>
    requires(!std::is_same_v<Value, BoxedValue>)
  static BoxedValue of(T&& value) {
    BoxedValue boxed;
    boxed.value_ = std::make_unique<Holder<Value>>(std::forward<T>(value));
    return boxed;
  }

  bool has_value() const { return value_ != nullptr; }

  // The value when it is a T, else nullptr.
  template <class T>
  T* get_if() {
    auto* holder = dynamic_cast<Holder<T>*>(value_.get());
    return holder == nullptr ? nullptr : &holder->value;
  }

  // Moves a T out and leaves the box empty; none (and the box untouched) when it holds no T.
  template <class T>
  std::optional<T> take() {
    T* value = get_if<T>();
    if (value == nullptr) return std::nullopt;
    std::optional<T> out(std::move(*value));
    value_.reset();
    return out;
  }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Holder final : Base {
    template <class U>
    explicit Holder(U&& v) : value(std::forward<U>(v)) {}
    T value;
  };

  std::unique_ptr<Base> value_;
};

}  // namespace vesk_ui
