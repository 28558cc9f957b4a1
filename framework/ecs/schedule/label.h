#pragma once
// System labels: what before/after constraints and label orders name. A type label stands for a
// system function or a set type and is compared by its 128-bit type id alone; a dynamic label is a
// boxed value compared by its label type, then by value. The two kinds never compare equal, even
// when they share a type id.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "framework/base/type_identity.h"
#include "framework/ecs/key_hash.h"

namespace vesk_ecs {

// Hashes a label's words in order; equal labels feed equal words.
class LabelHasher {
 public:
  void add(std::uint64_t word) { state_ = U64KeyHash{}(state_ ^ word); }
  std::size_t finish() const { return static_cast<std::size_t>(state_); }

 private:
  std::uint64_t state_ = 0x6c62272e07bb0142ULL;
};

// A boxed label value of some label type.
class DynamicLabel {
 public:
  virtual ~DynamicLabel() = default;
  // For an enumeration label, the variant's name.
  virtual std::string debug_text() const = 0;
  // The label type's id: equal values of different label types are different labels.
  virtual vesk::TypeIdentity type_id() const = 0;
  // The same label type, then equal values.
  virtual bool equals(const DynamicLabel& other) const = 0;
  // The type id first, then the value.
  virtual void hash(LabelHasher& hasher) const = 0;
  virtual std::unique_ptr<DynamicLabel> clone() const = 0;
};

struct TypeLabel {
  // For display only.
  std::string name;
  vesk::TypeIdentity id;
};

// The debug names of a small set enumeration's variants, by value:
//   template <> struct vesk_ecs::SetLabelNames<SceneSet> {
//     static constexpr std::array<std::string_view, 2> names{"Spawn", "Animate"};
//   };
template <class E>
struct SetLabelNames;

// A set label of a small enumeration: the variant as one byte.
template <class E>
class EnumLabel final : public DynamicLabel {
 public:
  static_assert(std::is_enum_v<E> && sizeof(E) == 1, "set labels are one-byte enumerations");
  explicit EnumLabel(E value) : value_(static_cast<std::uint8_t>(value)) {}

  std::string debug_text() const override {
    constexpr auto& names = SetLabelNames<E>::names;
    return value_ < names.size() ? std::string(names[value_]) : std::to_string(value_);
  }
  vesk::TypeIdentity type_id() const override { return vesk::type_identity<E>(); }
  bool equals(const DynamicLabel& other) const override {
    const auto* same = dynamic_cast<const EnumLabel*>(&other);
    return other.type_id() == type_id() && same != nullptr && same->value_ == value_;
  }
  void hash(LabelHasher& hasher) const override {
    const vesk::TypeIdentity id = type_id();
    hasher.add(id.name_hash);
    hasher.add(id.instance);
    hasher.add(value_);
  }
  std::unique_ptr<DynamicLabel> clone() const override { return std::make_unique<EnumLabel>(*this); }

 private:
  std::uint8_t value_;
};

// The identity of a type that has no name text of its own (a closure type, a function's tag): the
// first word is 0, the second unique to the type within the process.
template <class Tag>
vesk::TypeIdentity tag_identity() {
  static const vesk::TypeIdentity identity{0, vesk::next_type_instance()};
  return identity;
}

// Stands for a plain function in type identities: every function of one signature has the same
// type, so a function's label is that of a tag on its address.
template <auto Function>
struct FunctionTag {};

class SystemLabel {
 public:
  static SystemLabel type(std::string name, vesk::TypeIdentity id) { return SystemLabel(TypeLabel{std::move(name), id}); }
  // The label of a named set type.
  template <class T>
  static SystemLabel of_type() {
    return type(std::string(vesk::TypeName<T>::name), vesk::type_identity<T>());
  }
  // The own label of a system registered as `add_system<&f>`, or of a closure type.
  template <auto Function>
  static SystemLabel of_function(std::string name = {}) {
    return type(std::move(name), tag_identity<FunctionTag<Function>>());
  }
  template <class Closure>
  static SystemLabel of_closure(std::string name = {}) {
    return type(std::move(name), tag_identity<Closure>());
  }
  template <class Closure>
  static SystemLabel of_closure(const Closure&, std::string name = {}) {
    return of_closure<Closure>(std::move(name));
  }
  static SystemLabel dynamic(std::unique_ptr<DynamicLabel> label) { return SystemLabel(std::move(label)); }
  template <class E>
  static SystemLabel set(E value) {
    return dynamic(std::make_unique<EnumLabel<E>>(value));
  }

  SystemLabel(const SystemLabel& other);
  SystemLabel& operator=(const SystemLabel& other);
  SystemLabel(SystemLabel&&) noexcept = default;
  SystemLabel& operator=(SystemLabel&&) noexcept = default;

  bool is_type() const { return std::holds_alternative<TypeLabel>(value_); }
  // The type label's name, or the dynamic label's debug text.
  std::string text() const;
  std::size_t hash() const;
  friend bool operator==(const SystemLabel& a, const SystemLabel& b);

 private:
  explicit SystemLabel(TypeLabel label) : value_(std::move(label)) {}
  explicit SystemLabel(std::unique_ptr<DynamicLabel> label) : value_(std::move(label)) {}

  std::variant<TypeLabel, std::unique_ptr<DynamicLabel>> value_;
};

struct SystemLabelHash {
  std::size_t operator()(const SystemLabel& label) const noexcept { return label.hash(); }
};

}  // namespace vesk_ecs
