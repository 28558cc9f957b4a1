#pragma once
// Which buttons of one kind are down, and which went down or up since the host last started a
// frame. The host presses and releases as its events arrive and clears the two frame sets itself.
#include <unordered_set>

namespace vesk_input {

template <class Button, class Hash = std::hash<Button>>
class ButtonSet {
 public:
  using Set = std::unordered_set<Button, Hash>;

  // Inserts into `pressed`; a button that was not down also enters `just_pressed`, so a key's
  // auto-repeat never counts as a new press. True when the button was newly pressed.
  bool press(const Button& button) {
    if (!pressed_.insert(button).second) return false;
    just_pressed_.insert(button);
    return true;
  }

  // Removes from `pressed`; a button that was down enters `just_released`. A release of a button
  // that was never pressed changes nothing. True when the button was down.
  bool release(const Button& button) {
    if (pressed_.erase(button) == 0) return false;
    just_released_.insert(button);
    return true;
  }

  // The host's start of a frame.
  void clear_just_changed() {
    just_pressed_.clear();
    just_released_.clear();
  }

  bool is_pressed(const Button& button) const { return pressed_.contains(button); }
  bool was_just_pressed(const Button& button) const { return just_pressed_.contains(button); }
  bool was_just_released(const Button& button) const { return just_released_.contains(button); }

  const Set& pressed() const { return pressed_; }
  const Set& just_pressed() const { return just_pressed_; }
  const Set& just_released() const { return just_released_; }

 private:
  Set pressed_;
  Set just_pressed_;
  Set just_released_;
};

}  // namespace vesk_input
