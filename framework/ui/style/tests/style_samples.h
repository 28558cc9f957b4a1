/*
 * Builds one known test value per property type through the overload set sample. The argument only
 * selects an overload by its static type; its value is not read. sample_of ties this to the
 * property list: it follows the member pointer for a property id into the shared default style,
 * and the type of that field picks the overload whose result is returned. A field type that no
 * overload accepts fails to compile once sample_of is instantiated for it.
 */
#pragma once
// A value other than the default for every style property, and a motion record of the tests' own.
#include <memory>
#include <string>
#include <utility>

#include "framework/ui/style/style.h"

namespace vesk_ui::style_testing {

// Equality needs the same dynamic type and the same value: the dynamic_cast yields null for
// another record type, so equals returns false instead of reading a foreign object. Pushed
// transitions are dropped, so value is all that clone has to carry over.
struct TestMotion final : ElementMotionRecord {
  explicit TestMotion(int v) : value(v) {}
  std::unique_ptr<ElementMotionRecord> clone() const override { return std::make_unique<TestMotion>(value); }
  void push_transition(const TransitionSpec&) override {}
  bool equals(const ElementMotionRecord& other) const override {
    const auto* motion = dynamic_cast<const TestMotion*>(&other);
    return motion != nullptr && motion->value == value;
  }
  int value;
};

// A theme handle that is never looked into: the style layer only holds and compares it.
inline ThemeHandle test_theme() {
  // The static gives each call the same owner and address. The pointer really addresses an int, so
  // dereferencing it as a Theme would be undefined behaviour.
  static const auto owner = std::make_shared<int>(7);
  return ThemeHandle(owner, reinterpret_cast<const theme::Theme*>(owner.get()));
}

inline float sample(float) { return 2.5f; }
inline Edges sample(const Edges&) { return {1.0f, 2.0f, 3.0f, 4.0f}; }
inline std::uint8_t sample(std::uint8_t) { return 1; }
inline std::uint16_t sample(std::uint16_t) { return 7; }
inline std::int16_t sample(std::int16_t) { return -3; }
inline std::int32_t sample(std::int32_t) { return -5; }
inline std::uint32_t sample(std::uint32_t) { return 9; }
inline bool sample(bool) { return true; }
inline OptionalFloat sample(const OptionalFloat&) { return 0.0f; }
inline ColorValue sample(const ColorValue&) { return ColorValue::fixed({0.1f, 0.2f, 0.3f, 0.4f}); }
inline std::string sample(const std::string&) { return "Inter"; }
inline OptionalText sample(const OptionalText&) { return std::string(); }
inline ImageTint sample(const ImageTint&) { return ImageTint{{1.0f, 1.0f, 1.0f, 0.5f}}; }
inline Transform2d sample(const Transform2d&) { return Transform2d{{0.0f, 0.0f}, {0.5f, 0.5f}, 45.0f, 1.0f}; }
inline BytePair sample(const BytePair&) { return BytePair{1, 2}; }
inline EdgePin sample(const EdgePin&) { return EdgePin{8, 1, 1, 1, 0}; }
inline ImageFill sample(ImageFill) { return ImageFill::Tile; }
inline BlendMode sample(BlendMode) { return BlendMode::Screen; }
inline ThemeHandle sample(const ThemeHandle&) { return test_theme(); }
inline ElementMotionBox sample(const ElementMotionBox&) { return ElementMotionBox(std::make_unique<TestMotion>(3)); }
inline TextProperties sample(const TextProperties&) {
  TextProperties text;
  text.tabular_figures = true;
  return text;
}
inline BoxStyle sample(const BoxStyle&) {
  BoxStyle box;
  box.hidden = true;
  return box;
}
inline FocusSpec sample(const FocusSpec&) {
  FocusSpec focus;
  focus.autofocus = true;
  return focus;
}
inline A11yState sample(const A11yState&) {
  A11yState state;
  state.current = true;
  return state;
}
template <class T>
std::vector<T> sample(const std::vector<T>&) {
  // One value-initialized element is enough to differ from an empty vector.
  return {T{}};
}
template <class T>
std::optional<T> sample(const std::optional<T>&) {
  // The result is engaged, so it differs from nullopt even where T{} is the plain default of T.
  return T{};
}
template <class T>
Boxed<T> sample(const Boxed<T>&) {
  return Boxed<T>(T{});
}

template <PropertyId Id>
PayloadOf<Id> sample_of() {
  return sample(ComputedStyle::shared_default().*PropertyField<Id>::member);
}

}  // namespace vesk_ui::style_testing
