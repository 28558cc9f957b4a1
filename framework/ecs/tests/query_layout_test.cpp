// Query term lists, access records and the signature test of one term.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ecs/access.h"
#include "framework/ecs/archetype.h"
#include "framework/ecs/query_layout.h"

namespace test {
// An empty type is enough here: the death tests need just a type whose printed name is fixed by
// the specialization below.
struct TermFragment {};
}  // namespace test
// This has to stand before kAName, the first use of TypeName for this type, because a template may
// not be specialized after it has been instantiated.
template <>
struct vesk::TypeName<test::TermFragment> : vesk::NamedAs<"test::TermFragment"> {};

namespace vesk_ecs {
namespace {

// A nonzero id keeps term index and fragment id apart: the calls below return 0, the position in
// layout.terms, while the id is 3.
constexpr FragmentId kA = 3;
const std::string_view kAName = vesk::TypeName<test::TermFragment>::name;

TEST(QueryLayout, SecondReadKeepsOneTerm) {
  QueryLayout layout;
  EXPECT_EQ(QueryLayout::add_term(layout, kA, TermAccess::Read, kAName), 0u);
  EXPECT_EQ(QueryLayout::add_term(layout, kA, TermAccess::Read, kAName), 0u);
  EXPECT_EQ(layout.terms, (std::vector<QueryTerm>{{kFragmentTerm, kA, TermAccess::Read}}));
}

TEST(QueryLayout, FilterThenReadRaisesTheTerm) {
  QueryLayout layout;
  // The last argument says whether the filter also reads the fragment. With false the term exists
  // but reads stays empty, so it is the later add_term that records the read.
  EXPECT_EQ(QueryLayout::add_filter_term(layout, kA, false), 0u);
  EXPECT_TRUE(layout.reads.empty());
  EXPECT_EQ(QueryLayout::add_term(layout, kA, TermAccess::Read, kAName), 0u);
  // The term is raised in place from Filter to Read. A second entry for the same id would give
  // index 1 and two terms.
  EXPECT_EQ(layout.terms, (std::vector<QueryTerm>{{kFragmentTerm, kA, TermAccess::Read}}));
  EXPECT_EQ(layout.reads, AccessSet{access_key::Fragment{kA}});
  EXPECT_TRUE(layout.writes.empty());
}

TEST(QueryLayout, ReadingFilterAfterWriteKeepsTheWrite) {
  QueryLayout layout;
  QueryLayout::add_term(layout, kA, TermAccess::Write, kAName);
  EXPECT_EQ(QueryLayout::add_filter_term(layout, kA, true), 0u);
  // A filter that comes later does not lower the access: the term stays Write, and kA stands in
  // both reads and writes.
  EXPECT_EQ(layout.terms, (std::vector<QueryTerm>{{kFragmentTerm, kA, TermAccess::Write}}));
  EXPECT_EQ(layout.reads, AccessSet{access_key::Fragment{kA}});
  EXPECT_EQ(layout.writes, AccessSet{access_key::Fragment{kA}});
}

TEST(QueryLayout, TwentyFourDistinctFragments) {
  QueryLayout layout;
  // A new id is appended, so ids 0 to 23 get the indices 0 to 23. Id 0 is an ordinary fragment
  // here.
  for (FragmentId id = 0; id < 24; ++id) EXPECT_EQ(QueryLayout::add_term(layout, id, TermAccess::Read, "x"), id);
  // At the limit of 24, ids already present must still resolve: 5 gives index 5 and the filter on
  // 7 gives index 7, with no term added.
  EXPECT_EQ(QueryLayout::add_term(layout, 5, TermAccess::Read, "x"), 5u);
  EXPECT_EQ(QueryLayout::add_filter_term(layout, 7, false), 7u);
  EXPECT_EQ(layout.terms.size(), 24u);
}

TEST(QueryLayoutDeath, TwentyFifthFragmentStops) {
  QueryLayout layout;
  for (FragmentId id = 0; id < 24; ++id) QueryLayout::add_term(layout, id, TermAccess::Read, "x");
  // The death statement runs in a child process, so the parent's layout still holds 24 terms when
  // the filter variant is tried below.
  EXPECT_DEATH(QueryLayout::add_term(layout, 24, TermAccess::Read, "x"),
               "^a query may reference at most 24 distinct fragments\n");
  EXPECT_DEATH(QueryLayout::add_filter_term(layout, 24, false),
               "^a query may reference at most 24 distinct fragments\n");
}

struct TwiceCase {
  const char* name;
  // When this is set, the first term goes through add_filter_term and the field first is not read.
  bool first_is_filter;
  TermAccess first;
  TermAccess second;
};

// Order matters for filters: a filter followed by a write stops, while the test above accepts a
// write followed by a filter.
TEST(QueryLayoutDeath, WriteTogetherWithAnotherAccessStops) {
  const TwiceCase cases[] = {
      {"read then write", false, TermAccess::Read, TermAccess::Write},
      {"write twice", false, TermAccess::Write, TermAccess::Write},
      {"filter then write", true, TermAccess::Filter, TermAccess::Write},
      {"write then read", false, TermAccess::Write, TermAccess::Read},
  };
  for (const TwiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    QueryLayout layout;
    if (c.first_is_filter) {
      QueryLayout::add_filter_term(layout, kA, false);
    } else {
      QueryLayout::add_term(layout, kA, c.first, kAName);
    }
    // The first access is made outside the death statement and has to succeed; it is the second
    // one that must stop.
    EXPECT_DEATH(QueryLayout::add_term(layout, kA, c.second, kAName),
                 "^query accesses `test::TermFragment` twice and at least once mutably; use one "
                 "`&mut test::TermFragment` term\n");
  }
}

TEST(Access, Compatibility) {
  const AccessKey a = access_key::Fragment{kA};
  // The first set holds the reads and the second the writes. Two accesses conflict as soon as one
  // writes a key that the other reads or writes, whichever side it is passed on.
  const Access reads_a{{a}, {}};
  const Access writes_a{{}, {a}};
  const Access empty;
  EXPECT_TRUE(Access::compatible(reads_a, reads_a));
  EXPECT_FALSE(Access::compatible(writes_a, reads_a));
  EXPECT_FALSE(Access::compatible(reads_a, writes_a));
  EXPECT_FALSE(Access::compatible(writes_a, writes_a));
  // The fragment read is id 4, not 3, and Relation{3} shares just the number with Fragment{3}. The
  // kind is part of the key, so neither conflicts with the write of a.
  EXPECT_TRUE(Access::compatible(writes_a, Access{{access_key::Fragment{kA + 1}}, {access_key::Relation{kA}}}));
  for (const Access* other : {&reads_a, &writes_a, &empty}) {
    EXPECT_TRUE(Access::compatible(empty, *other));
    EXPECT_TRUE(Access::compatible(*other, empty));
  }
}

TEST(Access, MergeIsAUnion) {
  Access target{{access_key::Fragment{1}}, {}};
  // Fragment{1} is on both sides and ends up in the union once.
  Access::merge(target, Access{{access_key::Fragment{1}, access_key::WholeWorld{}}, {access_key::Fragment{2}}});
  EXPECT_EQ(target.reads, (AccessSet{access_key::Fragment{1}, access_key::WholeWorld{}}));
  EXPECT_EQ(target.writes, AccessSet{access_key::Fragment{2}});
  EXPECT_TRUE(Access::contains(target.reads, access_key::WholeWorld{}));
  EXPECT_FALSE(Access::contains(target.reads, access_key::Fragment{2}));
}

TEST(Access, KeysIterateByKindThenPayload) {
  // The keys are given out of order on purpose. Kind decides first, so Fragment{7} precedes
  // Relation{0}; within resources the first payload part decides, so {0, 9} precedes {1, 0}.
  const AccessSet keys{access_key::WholeWorld{},
                       access_key::Resource{{1, 0}},
                       access_key::BatchSplit{{0, 0}},
                       access_key::Resource{{0, 9}},
                       access_key::Relation{0},
                       access_key::Fragment{7}};
  const std::vector<AccessKey> order(keys.begin(), keys.end());
  EXPECT_EQ(order, (std::vector<AccessKey>{access_key::Fragment{7}, access_key::Relation{0},
                                           access_key::Resource{{0, 9}}, access_key::Resource{{1, 0}},
                                           access_key::BatchSplit{{0, 0}}, access_key::WholeWorld{}}));
}

TEST(Signature, ContainsTerm) {
  const std::vector<std::uint64_t> signature{1, 5, pair_id(4, 7), pair_id(4, 9), pair_id(6, 7)};
  const std::vector<std::uint64_t> plain{1, 5};
  struct Case {
    std::uint64_t term;
    bool expected;
  };
  // A wildcard matches through pairs alone: (4, any) is found through (4, 7), but (5, any) is not,
  // although the plain id 5 is present. (any, 7) has two candidates, and (any, 8) has none.
  const Case cases[] = {
      {5, true},
      {2, false},
      {pair_id(4, 7), true},
      {pair_id(4, 8), false},
      {pair_id(4, kWildcardTarget), true},
      {pair_id(5, kWildcardTarget), false},
      {pair_id(kWildcardKind, 7), true},
      {pair_id(kWildcardKind, 8), false},
      {pair_id(kWildcardKind, kWildcardTarget), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(Signature::contains_term(signature, c.term), c.expected);
  }
  // Without a pair in the signature, even the term with both sides wild finds nothing.
  for (std::uint64_t term : {pair_id(kWildcardKind, kWildcardTarget), pair_id(4, kWildcardTarget),
                             pair_id(kWildcardKind, 7), pair_id(4, 7)}) {
    EXPECT_FALSE(Signature::contains_term(plain, term));
  }
}

}  // namespace
}  // namespace vesk_ecs
