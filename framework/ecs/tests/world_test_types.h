#pragma once
// Fragment, resource and relation types for the world tests.
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "framework/base/type_identity.h"
#include "framework/ecs/tests/test_fragments.h"

namespace test {

// Counts its destructions, moved-from values excepted.
struct Counted {
  int* drops = nullptr;
  int value = 0;
  Counted(int* d, int v) : drops(d), value(v) {}
  Counted(Counted&& other) noexcept : drops(other.drops), value(other.value) { other.drops = nullptr; }
  Counted& operator=(Counted&& other) noexcept {
    std::swap(drops, other.drops);
    value = other.value;
    return *this;
  }
  ~Counted() {
    if (drops != nullptr) ++*drops;
  }
};

// A value whose move throws when asked to, to show what a failing spawn leaves behind.
struct Fragile {
  bool fail = false;
  explicit Fragile(bool f) : fail(f) {}
  Fragile(Fragile&& other) : fail(other.fail) {
    if (fail) throw std::runtime_error("move failed");
  }
  Fragile& operator=(Fragile&&) = default;
};

// Relations with the policies the cleanup tests need.
struct Pinned {};
struct Likes {};

}  // namespace test

template <>
struct vesk::TypeName<test::Counted> : vesk::NamedAs<"test::Counted"> {};
template <>
struct vesk::TypeName<test::Fragile> : vesk::NamedAs<"test::Fragile"> {};
template <>
struct vesk::TypeName<test::Pinned> : vesk::NamedAs<"test::Pinned"> {};
template <>
struct vesk::TypeName<test::Likes> : vesk::NamedAs<"test::Likes"> {};
