#pragma once
// A value behind a borrow flag: many readers or one writer at a time, on one thread. The reactive
// runtime calls out into user code (closures, cleanups, wakers) from the middle of its walks; a
// callback that reaches back into a list still being changed is a programming error, and this cell
// turns it into an immediate stop instead of a corrupted list. Borrows are meant to last one step
// and to end before any call out.
#include <cstdint>
#include <optional>
#include <utility>

namespace vesk_ui {

// Stops the program: a borrow that conflicts with one still alive. Kept out of line so the
// borrow itself stays two compares and an increment.
[[noreturn]] void guarded_conflict(bool wanted_write);

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  // Moving is for building and tearing down whole records; a borrowed cell is never moved.
  Guarded(Guarded&& other) noexcept : value_(std::move(other.value_)) {}
  Guarded& operator=(Guarded&& other) noexcept {
    value_ = std::move(other.value_);
    return *this;
  }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  class Ref {
   public:
    explicit Ref(const Guarded& cell) : cell_(&cell) { ++cell.borrows_; }
    ~Ref() {
      if (cell_ != nullptr) --cell_->borrows_;
    }
    Ref(Ref&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref& operator=(Ref&&) = delete;
    const T& operator*() const { return cell_->value_; }
    const T* operator->() const { return &cell_->value_; }

   private:
    const Guarded* cell_;
  };

  class Mut {
   public:
    explicit Mut(Guarded& cell) : cell_(&cell) { cell.borrows_ = -1; }
    ~Mut() {
      if (cell_ != nullptr) cell_->borrows_ = 0;
    }
    Mut(Mut&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Mut(const Mut&) = delete;
    Mut& operator=(const Mut&) = delete;
    Mut& operator=(Mut&&) = delete;
    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }

   private:
    Guarded* cell_;
  };

  Ref borrow() const {
    if (borrows_ < 0) guarded_conflict(false);
    return Ref(*this);
  }
  Mut borrow_mut() {
    if (borrows_ != 0) guarded_conflict(true);
    return Mut(*this);
  }
  // For the few steps that skip their work instead of stopping when the cell is in use.
  std::optional<Mut> try_borrow_mut() {
    if (borrows_ != 0) return std::nullopt;
    return std::optional<Mut>(std::in_place, *this);
  }
  bool borrowed() const { return borrows_ != 0; }

 private:
  T value_{};
  // 0 free, above 0 the number of readers, -1 one writer.
  mutable std::int32_t borrows_ = 0;
};

}  // namespace vesk_ui
