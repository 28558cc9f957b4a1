#pragma once
// The term list of a query: one term per fragment it touches, each with an access mode, and the
// query's access record. A term's position is its term index, stable for the query's life, so
// planning and binding address per-term data by index rather than by fragment id.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/ecs/access.h"
#include "framework/ecs/fragments.h"

namespace vesk_ecs {

inline constexpr std::size_t kMaxQueryTerms = 24;
// The only term kind: a fragment term.
inline constexpr std::uint32_t kFragmentTerm = 1;

enum class TermAccess : std::uint8_t { Filter = 0, Read = 1, Write = 2 };

struct QueryTerm {
  std::uint32_t kind = kFragmentTerm;
  std::uint64_t id = 0;
  TermAccess access = TermAccess::Filter;
  friend bool operator==(const QueryTerm&, const QueryTerm&) = default;
};

struct QueryLayout {
  std::vector<QueryTerm> terms;
  AccessSet reads;
  AccessSet writes;

  // A read or written fragment; `type_name` only names it in the stop for a second access that
  // writes. Returns the term index.
  static std::size_t add_term(QueryLayout& layout, FragmentId id, TermAccess access, std::string_view type_name);
  // A presence test, or with `read` a read that skips the duplicate check.
  static std::size_t add_filter_term(QueryLayout& layout, FragmentId id, bool read);

  Access access() const { return {reads, writes}; }
};

// Appends a term; stops with "a query may reference at most 24 distinct fragments" when full.
std::size_t push_query_term(QueryLayout& layout, std::uint64_t id, TermAccess access);

}  // namespace vesk_ecs
