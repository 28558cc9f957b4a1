#pragma once
// An owned value of any movable type, tagged with its type's identity: what the world keeps as a
// resource or as a system's boxed state without knowing the type.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "framework/base/type_identity.h"

namespace vesk_ecs {

class ErasedValue {
 public:
  ErasedValue() = default;

  template <class T>
  static ErasedValue of(T value) {
    ErasedValue erased;
    erased.value_ = std::make_unique<Holder<T>>(std::move(value));
    erased.type_ = vesk::type_identity<T>();
    return erased;
  }

  bool has_value() const { return value_ != nullptr; }
  vesk::TypeIdentity type() const { return type_; }

  // The value when it is a T, else nullptr.
  template <class T>
  T* get_if() {
    if (value_ == nullptr || type_ != vesk::type_identity<T>()) return nullptr;
    return &static_cast<Holder<T>&>(*value_).value;
  }
  template <class T>
  const T* get_if() const {
    return const_cast<ErasedValue&>(*this).get_if<T>();
  }

  // Moves a T out and leaves the box empty; none (and the box untouched) when it holds no T.
  template <class T>
  std::optional<T> take() {
    T* value = get_if<T>();
    if (value == nullptr) return std::nullopt;
    std::optional<T> out(std::move(*value));
    value_.reset();
    type_ = {};
    return out;
  }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <class T>
  struct Holder final : Base {
    explicit Holder(T v) : value(std::move(v)) {}
    T value;
  };

  std::unique_ptr<Base> value_;
  vesk::TypeIdentity type_;
};

}  // namespace vesk_ecs
