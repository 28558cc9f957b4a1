#pragma once
// An optional value on the heap that copies what it holds: a record may then hold a record of its
// own kind (the settings of the particles born where a particle dies) and still copy deeply and
// compare by value.
#include <memory>

namespace vesk_fx {

template <class T>
class ClonedBox {
 public:
  ClonedBox() = default;
  explicit ClonedBox(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  ClonedBox(const ClonedBox& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  ClonedBox(ClonedBox&&) noexcept = default;
  ClonedBox& operator=(const ClonedBox& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  ClonedBox& operator=(ClonedBox&&) noexcept = default;
  ~ClonedBox() = default;

  bool has_value() const { return ptr_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *ptr_; }
  T& operator*() { return *ptr_; }
  const T* operator->() const { return ptr_.get(); }
  T* operator->() { return ptr_.get(); }
  void reset() { ptr_.reset(); }

  friend bool operator==(const ClonedBox& a, const ClonedBox& b) {
    if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace vesk_fx
