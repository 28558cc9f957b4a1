#include "framework/ecs/fragments.h"

#include <gtest/gtest.h>

#include "framework/math/transform.h"

namespace vesk_ecs::tests {
// Has a data member, unlike the empty types after it, so it serves as the ordinary fragment.
struct Health {
  int points = 0;
};
// An empty struct, used to reach the zero-sized column.
struct Frozen {};
struct CollideFirst {};
struct CollideSecond {};
struct SameNameFirst {};
struct SameNameSecond {};
}  // namespace vesk_ecs::tests

// The test namespace is closed above because a specialization of a vesk template must be declared
// in a namespace enclosing vesk. It also has to come before the first use that would instantiate
// the template for this type.
template <>
struct vesk::TypeName<vesk_ecs::tests::Health> : vesk::NamedAs<"vesk_ecs::tests::Health"> {};
template <>
struct vesk::TypeName<vesk_ecs::tests::Frozen> : vesk::NamedAs<"vesk_ecs::tests::Frozen"> {};
// Two different names with one FNV-1a-64 value, 0x22f04d59c3ae9091.
template <>
struct vesk::TypeName<vesk_ecs::tests::CollideFirst> : vesk::NamedAs<"t::8f3a9324cc01f432"> {};
template <>
struct vesk::TypeName<vesk_ecs::tests::CollideSecond> : vesk::NamedAs<"t::aecfab0c541b7de9"> {};
// Two distinct C++ types share one name here, so their hashes are equal while their identities
// differ.
template <>
struct vesk::TypeName<vesk_ecs::tests::SameNameFirst> : vesk::NamedAs<"vesk_ecs::tests::Twin"> {};
template <>
struct vesk::TypeName<vesk_ecs::tests::SameNameSecond> : vesk::NamedAs<"vesk_ecs::tests::Twin"> {};

namespace vesk_ecs {
namespace {

using vesk_math::Transform3d;

// The second registration must find the first: both return id 0, and the record list and the
// identity map each stay at one entry.
TEST(Fragments, RegistrationIsIdempotentAndFillsTheRecord) {
  Fragments fragments;
  const FragmentId first = register_fragment<Transform3d>(fragments);
  const FragmentId again = register_fragment<Transform3d>(fragments);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(again, 0u);
  ASSERT_EQ(fragments.infos.size(), 1u);
  EXPECT_EQ(fragments.by_type.size(), 1u);

  const FragmentInfo& info = fragments.infos[0];
  EXPECT_EQ(info.type_name, "vesk_math::Transform3d");
  EXPECT_EQ(info.type_key, vesk::type_identity<Transform3d>());
  EXPECT_EQ(info.world_words, (std::array<std::uint64_t, 2>{0, 0}));
  EXPECT_EQ(info.cleanup_policy, 255);
  // The factory in the record has no static type, so the column it makes is checked through its
  // reported type id.
  EXPECT_EQ(info.new_column()->type_id(), vesk::type_identity<Column<Transform3d>>());
}

TEST(Fragments, NameHashesAreFnv1aOfTheNames) {
  // Computed independently (Python, FNV-1a-64 over the UTF-8 bytes).
  EXPECT_EQ(fragment_name_hash<Transform3d>, 0x70cb18d07c75b088ULL);
  EXPECT_EQ(fragment_name_hash<tests::Health>, 0xe997ec33a4db2357ULL);
  // The two different names give the same value, which the collision death test depends on.
  EXPECT_EQ(fragment_name_hash<tests::CollideFirst>, 0x22f04d59c3ae9091ULL);
  EXPECT_EQ(fragment_name_hash<tests::CollideSecond>, 0x22f04d59c3ae9091ULL);
  // Compiles only if the hash is a constant expression.
  static_assert(fragment_name_hash<Transform3d> == 0x70cb18d07c75b088ULL);
}

// Ids count up from 0 separately in each table, so the same type can be 0 in one and 1 in another.
// An id therefore has meaning only together with the table that issued it.
TEST(Fragments, IdsFollowRegistrationOrder) {
  Fragments one;
  Fragments other;
  EXPECT_EQ(register_fragment<tests::Health>(one), 0u);
  EXPECT_EQ(register_fragment<Transform3d>(one), 1u);
  EXPECT_EQ(register_fragment<Transform3d>(other), 0u);
  EXPECT_EQ(register_fragment<tests::Health>(other), 1u);
}

TEST(Fragments, ZeroSizedTypesGetTheZeroSizedColumn) {
  Fragments fragments;
  const FragmentId id = register_fragment<tests::Frozen>(fragments);
  auto column = fragments.infos[id].new_column();
  EXPECT_NE(dynamic_cast<ZstColumn*>(column.get()), nullptr);
  // ZstColumn is not a template, so the column itself must still report which fragment type it was
  // made for.
  EXPECT_EQ(column->type_id(), column_type_id<tests::Frozen>());
}

// The lookup by instance answers as the map by identity does, for identities that share only one
// of their two words with a registered type as well as for the registered ones.
TEST(Fragments, FindByInstanceAgreesWithTheIdentityMap) {
  Fragments fragments;
  (void)register_fragment<tests::Health>(fragments);
  (void)register_fragment<Transform3d>(fragments);
  const vesk::TypeIdentity health = vesk::type_identity<tests::Health>();
  const vesk::TypeIdentity transform = vesk::type_identity<Transform3d>();
  // Two registered identities, one unregistered type, then mixtures: a changed hash with a known
  // instance, each registered hash paired with the other type's instance, and an instance number
  // beyond kIndexedInstances. A lookup that compared only one of the two words would wrongly
  // accept some of these.
  const vesk::TypeIdentity cases[] = {
      health,
      transform,
      vesk::type_identity<tests::Frozen>(),
      {health.name_hash + 1, health.instance},
      {transform.name_hash, health.instance},
      {health.name_hash, transform.instance},
      {health.name_hash, Fragments::kIndexedInstances + 1},
  };
  for (const vesk::TypeIdentity& identity : cases) {
    const auto mapped = fragments.by_type.find(identity);
    // The map signals a miss with end() and find with kNoFragment, so the miss is translated
    // before the two are compared.
    const FragmentId expected = mapped == fragments.by_type.end() ? Fragments::kNoFragment : mapped->second;
    EXPECT_EQ(fragments.find(identity), expected) << identity.name_hash << " " << identity.instance;
  }
}

TEST(FragmentsDeath, NameHashCollisionsAndTheTypeLimitStop) {
  EXPECT_DEATH(
      {
        Fragments fragments;
        register_fragment<tests::CollideFirst>(fragments);
        register_fragment<tests::CollideSecond>(fragments);
      },
      "^fragment types `t::8f3a9324cc01f432` and `t::aecfab0c541b7de9` have the same type-name hash; two versions of "
      "one crate define the same type name\\. Rename one: images and state hashes identify types by it\n");
  // Because the identities differ, the second registration is not taken for a repeat of the first
  // and goes on to the name-hash check.
  EXPECT_NE(vesk::type_identity<tests::SameNameFirst>(), vesk::type_identity<tests::SameNameSecond>());
  EXPECT_DEATH(
      {
        Fragments fragments;
        register_fragment<tests::SameNameFirst>(fragments);
        register_fragment<tests::SameNameSecond>(fragments);
      },
      "^fragment types `vesk_ecs::tests::Twin` and `vesk_ecs::tests::Twin` have the same type-name hash");
  // The limit is tested from both sides: 2147483646 must return normally, since this call runs in
  // the test process itself, and one more must stop.
  check_fragment_capacity(2147483646);
  EXPECT_DEATH(check_fragment_capacity(2147483647), "^more than 2147483647 fragment types\n");
}

}  // namespace
}  // namespace vesk_ecs
