#pragma once
// The motion settings an element carries (style property 90). Their record belongs to the motion
// system, which sits above the style layer, so the style only holds it behind this small interface
// and asks a factory, installed by the motion system, for the record a fresh property starts with.
#include <functional>
#include <memory>

namespace vesk_ui {

struct TransitionSpec;

class ElementMotionRecord {
 public:
  virtual ~ElementMotionRecord() = default;
  virtual std::unique_ptr<ElementMotionRecord> clone() const = 0;
  // Change-detection equality: false for a record of another type.
  virtual bool equals(const ElementMotionRecord& other) const = 0;
  // Appends one transition to the record's list.
  virtual void push_transition(const TransitionSpec& transition) = 0;
};

// A boxed motion record, or absent. Copying clones the record.
class ElementMotionBox {
 public:
  ElementMotionBox() = default;
  explicit ElementMotionBox(std::unique_ptr<ElementMotionRecord> record) : record_(std::move(record)) {}
  ElementMotionBox(const ElementMotionBox& other) : record_(other.record_ ? other.record_->clone() : nullptr) {}
  ElementMotionBox(ElementMotionBox&&) noexcept = default;
  ElementMotionBox& operator=(const ElementMotionBox& other) {
    if (this != &other) record_ = other.record_ ? other.record_->clone() : nullptr;
    return *this;
  }
  ElementMotionBox& operator=(ElementMotionBox&&) noexcept = default;

  bool has_value() const { return record_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const ElementMotionRecord* get() const { return record_.get(); }
  ElementMotionRecord* get() { return record_.get(); }
  void reset(std::unique_ptr<ElementMotionRecord> record = nullptr) { record_ = std::move(record); }

  friend bool operator==(const ElementMotionBox& a, const ElementMotionBox& b) {
    if (!a.record_ || !b.record_) return !a.record_ && !b.record_;
    return a.record_->equals(*b.record_);
  }

 private:
  std::unique_ptr<ElementMotionRecord> record_;
};

// The record a get-or-insert of property 90 starts from; without a factory it starts absent.
// Installed once by the motion system before views are built (tests install their own).
using ElementMotionFactory = std::function<std::unique_ptr<ElementMotionRecord>()>;
void set_element_motion_factory(ElementMotionFactory factory);
ElementMotionBox new_element_motion();

}  // namespace vesk_ui
