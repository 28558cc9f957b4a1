/*
 * Builds a query's term list so that a fragment has one term however often it is named, and
 * records access beside it. Both entry points search for an existing term first, return its
 * position when they find one, and append only for a new fragment. Positions handed out stay valid
 * because terms are only added at the end.
 */
#include "framework/ecs/query_layout.h"

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_ecs {
namespace {

QueryTerm* find_fragment_term(QueryLayout& layout, FragmentId id) {
  for (QueryTerm& term : layout.terms) {
    if (term.kind == kFragmentTerm && term.id == id) return &term;
  }
  return nullptr;
}

std::size_t index_of(const QueryLayout& layout, const QueryTerm* term) {
  return static_cast<std::size_t>(term - layout.terms.data());
}

}  // namespace

// Does not look for a term with the same id; the callers here do that first.
std::size_t push_query_term(QueryLayout& layout, std::uint64_t id, TermAccess access) {
  if (layout.terms.size() >= kMaxQueryTerms) {
    vesk::fatal(fmt::format("a query may reference at most {} distinct fragments", kMaxQueryTerms));
  }
  layout.terms.push_back({kFragmentTerm, id, access});
  return layout.terms.size() - 1;
}

std::size_t QueryLayout::add_term(QueryLayout& layout, FragmentId id, TermAccess access, std::string_view type_name) {
  (access == TermAccess::Write ? layout.writes : layout.reads).insert(access_key::Fragment{id});
  if (QueryTerm* existing = find_fragment_term(layout, id)) {
    if (access == TermAccess::Write || existing->access == TermAccess::Write) {
      vesk::fatal(fmt::format("query accesses `{}` twice and at least once mutably; use one `&mut {}` term", type_name,
                              type_name));
    }
    // Neither access is Write here, so a Filter term rises to Read and a Read term stays as it is.
    existing->access = TermAccess::Read;
    return index_of(layout, existing);
  }
  return push_query_term(layout, id, access);
}

std::size_t QueryLayout::add_filter_term(QueryLayout& layout, FragmentId id, bool read) {
  if (read) layout.reads.insert(access_key::Fragment{id});
  if (QueryTerm* existing = find_fragment_term(layout, id)) {
    // A Write term keeps its access; the read is then visible only in `reads`.
    if (read && existing->access == TermAccess::Filter) existing->access = TermAccess::Read;
    return index_of(layout, existing);
  }
  return push_query_term(layout, id, read ? TermAccess::Read : TermAccess::Filter);
}

}  // namespace vesk_ecs
