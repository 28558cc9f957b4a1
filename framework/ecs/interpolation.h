#pragma once
// Transforms kept with a history, so that frames drawn between simulation ticks can blend the last
// two simulated values: the fragment types, the three queries per transform type over them (attach:
// transforms that have no history yet; history: transforms with their history; teleport: entities
// whose next blend must jump), and the typed iteration of their rows.
//
// The queries are planned and iterated by the generic machinery: the term roles of each state are
// its term resolver (required and optional terms) and its filter test (excluded terms).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/standard_failures.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/query.h"
#include "framework/ecs/query_cursor.h"
#include "framework/ecs/query_fetch.h"
#include "framework/ecs/query_layout.h"
#include "framework/ecs/query_state.h"
#include "framework/ecs/unreachable.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"

namespace vesk_ecs::interpolation {

// The simulated value of the last two ticks, and what was last drawn (none before the first draw).
template <class T>
struct TransformHistory {
  std::optional<T> shown;
  T previous{};
  T current{};
  friend bool operator==(const TransformHistory&, const TransformHistory&) = default;
};

// The entity is drawn at its simulated transform, never blended.
struct NoInterpolation {};
// The entity's own code blends its transform; the shared history leaves it alone.
struct SelfInterpolated {};
// The next blend jumps to the current value instead of sweeping from the previous one.
struct Teleport {};

}  // namespace vesk_ecs::interpolation

template <>
struct vesk::TypeName<vesk_ecs::interpolation::TransformHistory<vesk_math::Transform2d>>
    : vesk::NamedAs<"vesk_ecs::interpolation::TransformHistory<vesk_math::Transform2d>"> {};
template <>
struct vesk::TypeName<vesk_ecs::interpolation::TransformHistory<vesk_math::Transform3d>>
    : vesk::NamedAs<"vesk_ecs::interpolation::TransformHistory<vesk_math::Transform3d>"> {};
template <>
struct vesk::TypeName<vesk_ecs::interpolation::NoInterpolation>
    : vesk::NamedAs<"vesk_ecs::interpolation::NoInterpolation"> {};
template <>
struct vesk::TypeName<vesk_ecs::interpolation::SelfInterpolated>
    : vesk::NamedAs<"vesk_ecs::interpolation::SelfInterpolated"> {};
template <>
struct vesk::TypeName<vesk_ecs::interpolation::Teleport> : vesk::NamedAs<"vesk_ecs::interpolation::Teleport"> {};

namespace vesk_ecs::interpolation {

// Registers both transforms, both histories and the three markers.
void register_interpolation_fragments(World& world);

// A marker added to a layout under construction as a presence filter: no read-set entry.
struct MarkerFilter {
  std::size_t term = 0;
  FragmentId marker = 0;
  friend bool operator==(const MarkerFilter&, const MarkerFilter&) = default;
};
MarkerFilter add_no_interpolation_filter(World& world, QueryLayout& layout);
MarkerFilter add_self_interpolated_filter(World& world, QueryLayout& layout);

// Term indexes of the history query.
inline constexpr std::size_t kHistoryTransformTerm = 0;
inline constexpr std::size_t kHistoryTerm = 1;
inline constexpr std::size_t kHistoryTeleportTerm = 2;
// The one value term of the attach query and the one term of the teleport query.
inline constexpr std::size_t kAttachTransformTerm = 0;
inline constexpr std::size_t kTeleportTerm = 0;

namespace detail {

// The state from a finished layout and roles, planned once. Every non-wildcard relation kind of
// `required` and `excluded` becomes a relation read.
QueryState build_planned(World& world, QueryLayout layout, FetchState fetch, std::vector<std::uint64_t> required,
                         std::vector<std::uint64_t> excluded);

// The two markers every blending query leaves out, as excluded terms.
void exclude_markers(World& world, QueryLayout& layout, FetchState& fetch);

// A read or written term, required.
void add_value_term(QueryLayout& layout, FetchState& fetch, FragmentId id, TermAccess access,
                    std::string_view type_name);
// A presence test without a read-set entry, with its role.
void add_presence_term(QueryLayout& layout, FetchState& fetch, FragmentId id, FetchRole role);

}  // namespace detail

// T read; without TransformHistory<T>, NoInterpolation and SelfInterpolated.
template <class T>
QueryState build_attach_query(World& world, std::vector<std::uint64_t> required = {},
                              std::vector<std::uint64_t> excluded = {}) {
  QueryLayout layout;
  FetchState fetch;
  detail::add_value_term(layout, fetch, world.register_fragment<T>(), TermAccess::Read, vesk::TypeName<T>::name);
  detail::add_presence_term(layout, fetch, world.register_fragment<TransformHistory<T>>(), FetchRole::Excluded);
  detail::exclude_markers(world, layout, fetch);
  return detail::build_planned(world, std::move(layout), std::move(fetch), std::move(required), std::move(excluded));
}

// T written, TransformHistory<T> written, Teleport presence (optional); without the two markers.
template <class T>
QueryState build_history_query(World& world, std::vector<std::uint64_t> required = {},
                               std::vector<std::uint64_t> excluded = {}) {
  QueryLayout layout;
  FetchState fetch;
  detail::add_value_term(layout, fetch, world.register_fragment<T>(), TermAccess::Write, vesk::TypeName<T>::name);
  detail::add_value_term(layout, fetch, world.register_fragment<TransformHistory<T>>(), TermAccess::Write,
                         vesk::TypeName<TransformHistory<T>>::name);
  detail::add_presence_term(layout, fetch, world.register_fragment<Teleport>(), FetchRole::Optional);
  detail::exclude_markers(world, layout, fetch);
  return detail::build_planned(world, std::move(layout), std::move(fetch), std::move(required), std::move(excluded));
}

// Teleport required.
QueryState build_teleport_query(World& world, std::vector<std::uint64_t> required = {},
                                std::vector<std::uint64_t> excluded = {});

// The history query's fetch, cursor bound with bind_table_mut (and bind_sparse_mut for an entity
// match). Its items are (entity, transform WriteRef, history WriteRef, teleport present).
template <class T>
using HistoryFetch = QueryFetch<Write<T>, Write<TransformHistory<T>>, Opt<With<Teleport>>>;
template <class T>
using HistoryIter = QueryIter<Write<T>, Write<TransformHistory<T>>, Opt<With<Teleport>>>;

template <class T>
HistoryFetch<T> init_history_fetch(QueryCursor& cursor, const QueryMatch& match) {
  return HistoryFetch<T>::init(cursor, {kHistoryTransformTerm, kHistoryTerm, kHistoryTeleportTerm}, match.fetch);
}

// Binds one match of the history query for writing and takes its fetch. Deferred marking is off:
// writes mark their rows as they happen, so readers later in the frame see them.
template <class T>
HistoryFetch<T> bind_history_fetch(QueryCursor& cursor, World& world, const QueryState& state,
                                   const QueryMatch& match, RunTicks ticks) {
  const std::span<const QueryTerm> terms = state.layout.terms;
  cursor.bind_table_mut(world.archetype_mut(match.archetype), match.fetch, terms, ticks, false);
  if (match.kind == MatchKind::Entity) (void)cursor.bind_sparse_mut(world, match, terms, state.layout.writes);
  return init_history_fetch<T>(cursor, match);
}

// The teleport query's rows: every entity of every match, in order.
using TeleportIter = QueryEntityIter;

// The attach query's rows: each entity with the address of its T, in match order.
template <class T>
class AttachIter {
 public:
  struct Item {
    EntityId entity;
    const T* transform;
  };

  // With `slots`, inside a batch: columns and sets lent out are read from there.
  AttachIter(const QueryState& state, const World& world, RunTicks ticks, const CheckoutSlots* slots = nullptr)
      : rows_(state, world, ticks, slots) {}

  std::optional<Item> next() {
    const std::optional<EntityId> entity = rows_.next();
    if (!entity) return std::nullopt;
    if (!bound_ || rows_.match_index() != bound_match_) bind();
    if (values_left_ == 0) unreachable("query advanced past the archetype's rows");
    --values_left_;
    return Item{*entity, values_++};
  }

 private:
  // The transform column of the match just bound, from the cursor's start row.
  void bind() {
    const QueryCursor& cursor = rows_.cursor();
    const std::optional<const ErasedColumn*> column = cursor.term_column(kAttachTransformTerm);
    if (!column || *column == nullptr) unreachable("query advanced past the archetype's rows");
    const auto& typed = column_cast<T>(**column);
    const std::size_t start = cursor.row_base(kAttachTransformTerm);
    const std::span<const T> values = typed.data();
    vesk::check_slice_end(start, values.size());
    values_ = values.data() + start;
    values_left_ = std::min(values.size() - start, cursor.entities().size());
    bound_match_ = rows_.match_index();
    bound_ = true;
  }

  QueryEntityIter rows_;
  const T* values_ = nullptr;
  std::size_t values_left_ = 0;
  std::uint32_t bound_match_ = 0;
  bool bound_ = false;
};

}  // namespace vesk_ecs::interpolation
