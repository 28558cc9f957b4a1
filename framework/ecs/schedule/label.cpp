/*
 * Copies, compares and hashes labels by first branching on which kind the variant holds. Equality
 * and hash must agree, because labels are used as keys of hash maps.
 */
#include "framework/ecs/schedule/label.h"

namespace vesk_ecs {
namespace {

// Tells the kinds apart in the hash as well as in equality.
constexpr std::uint64_t kTypeLabelWord = 1;
constexpr std::uint64_t kDynamicLabelWord = 2;

}  // namespace

SystemLabel::SystemLabel(const SystemLabel& other) {
  if (const auto* type = std::get_if<TypeLabel>(&other.value_)) {
    value_ = *type;
  } else {
    // The box has a single owner, so a copy needs its own clone. A moved-from dynamic label holds
    // a null box and must not be copied, hashed or compared.
    value_ = std::get<std::unique_ptr<DynamicLabel>>(other.value_)->clone();
  }
}

SystemLabel& SystemLabel::operator=(const SystemLabel& other) {
  // The copy is complete before the move, so a clone that throws leaves this label unchanged.
  if (this != &other) *this = SystemLabel(other);
  return *this;
}

std::string SystemLabel::text() const {
  if (const auto* type = std::get_if<TypeLabel>(&value_)) return type->name;
  return std::get<std::unique_ptr<DynamicLabel>>(value_)->debug_text();
}

std::size_t SystemLabel::hash() const {
  LabelHasher hasher;
  if (const auto* type = std::get_if<TypeLabel>(&value_)) {
    // The name is left out because equality ignores it.
    hasher.add(kTypeLabelWord);
    hasher.add(type->id.name_hash);
    hasher.add(type->id.instance);
  } else {
    hasher.add(kDynamicLabelWord);
    std::get<std::unique_ptr<DynamicLabel>>(value_)->hash(hasher);
  }
  return hasher.finish();
}

bool operator==(const SystemLabel& a, const SystemLabel& b) {
  // Equal kinds make the `std::get` calls below valid for `b`.
  if (a.value_.index() != b.value_.index()) return false;
  if (const auto* type = std::get_if<TypeLabel>(&a.value_)) return type->id == std::get<TypeLabel>(b.value_).id;
  return std::get<std::unique_ptr<DynamicLabel>>(a.value_)->equals(*std::get<std::unique_ptr<DynamicLabel>>(b.value_));
}

}  // namespace vesk_ecs
