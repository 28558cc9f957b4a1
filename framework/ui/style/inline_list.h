#pragma once
// A list whose first `kInline` values sit in the list itself, past which they move to a buffer of
// their own, as in a vector: what a style list holds its entry references in. Most elements hold
// a few properties, so a style read goes from the handle to its list and on to the entry, with no
// buffer between, and a tree of small styles frees one block per element fewer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace vesk_ui {

template <class T, std::size_t kInline>
class InlineList {
  static_assert(kInline > 0, "a list that grows by doubling starts with room for one value");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the buffer is taken with the plain operator new");

 public:
  // Constant: the empty list no handle counts is made at compile time.
  constexpr InlineList() noexcept {}
  explicit InlineList(std::vector<T>&& values) {
    reserve(values.size());
    for (T& value : values) std::construct_at(data_ + size_++, std::move(value));
  }
  // Copies of `values`, in order.
  explicit InlineList(std::span<const T> values) {
    reserve(values.size());
    for (const T& value : values) std::construct_at(data_ + size_++, value);
  }
  InlineList(const InlineList&) = delete;
  InlineList& operator=(const InlineList&) = delete;
  ~InlineList() {
    clear();
    if (!is_inline()) ::operator delete(static_cast<void*>(data_));
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t index) { return data_[index]; }
  const T& operator[](std::size_t index) const { return data_[index]; }

  void reserve(std::size_t wanted) {
    if (wanted <= capacity_) return;
    T* grown = static_cast<T*>(::operator new(wanted * sizeof(T)));
    for (std::size_t i = 0; i < size_; ++i) {
      std::construct_at(grown + i, std::move(data_[i]));
      std::destroy_at(data_ + i);
    }
    if (!is_inline()) ::operator delete(static_cast<void*>(data_));
    data_ = grown;
    capacity_ = static_cast<std::uint32_t>(wanted);
  }

  void push_back(T value) {
    if (size_ == capacity_) reserve(std::size_t{capacity_} * 2);
    std::construct_at(data_ + size_, std::move(value));
    ++size_;
  }

  // Inserts before `at`, the later values moved one place on.
  T* insert(const T* at, T value) {
    const std::size_t index = static_cast<std::size_t>(at - data_);
    if (size_ == capacity_) reserve(std::size_t{capacity_} * 2);
    if (index == size_) {
      std::construct_at(data_ + size_, std::move(value));
    } else {
      std::construct_at(data_ + size_, std::move(data_[size_ - 1]));
      for (std::size_t i = size_ - 1; i > index; --i) data_[i] = std::move(data_[i - 1]);
      data_[index] = std::move(value);
    }
    ++size_;
    return data_ + index;
  }

  // Removes the value at `at`, the later values moved one place back.
  T* erase(const T* at) {
    const std::size_t index = static_cast<std::size_t>(at - data_);
    for (std::size_t i = index; i + 1 < size_; ++i) data_[i] = std::move(data_[i + 1]);
    --size_;
    std::destroy_at(data_ + size_);
    return data_ + index;
  }

  void clear() {
    std::destroy(data_, data_ + size_);
    size_ = 0;
  }

 private:
  bool is_inline() const { return data_ == inline_; }

  // Room for the first values, each made only when one is stored there; until then the byte is
  // what the union holds, so that an empty list is a constant.
  union {
    unsigned char unused_ = 0;
    T inline_[kInline];
  };
  T* data_ = inline_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;
};

}  // namespace vesk_ui
