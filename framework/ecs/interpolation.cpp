/*
 * Builds the query states used to blend transforms. Helpers append a term to the layout and record
 * its role in the fetch under the index the layout returned, so the two must be filled together.
 * build_planned then consumes both and plans the state against the world. The header's templates
 * drive these helpers per transform type, while the teleport query needs no type and is assembled
 * here.
 */
#include "framework/ecs/interpolation.h"

namespace vesk_ecs::interpolation {
namespace {

template <class Marker>
MarkerFilter add_marker_filter(World& world, QueryLayout& layout) {
  const FragmentId marker = world.register_fragment<Marker>();
  // The layout gets the same filter term whether presence is required, optional or excluded, so
  // the caller must still record a role under the returned index.
  return {QueryLayout::add_filter_term(layout, marker, false), marker};
}

}  // namespace

void register_interpolation_fragments(World& world) {
  world.register_fragment<vesk_math::Transform2d>();
  world.register_fragment<vesk_math::Transform3d>();
  world.register_fragment<TransformHistory<vesk_math::Transform2d>>();
  world.register_fragment<TransformHistory<vesk_math::Transform3d>>();
  world.register_fragment<NoInterpolation>();
  world.register_fragment<SelfInterpolated>();
  world.register_fragment<Teleport>();
}

MarkerFilter add_no_interpolation_filter(World& world, QueryLayout& layout) {
  return add_marker_filter<NoInterpolation>(world, layout);
}

MarkerFilter add_self_interpolated_filter(World& world, QueryLayout& layout) {
  return add_marker_filter<SelfInterpolated>(world, layout);
}

namespace detail {

QueryState build_planned(World& world, QueryLayout layout, FetchState fetch, std::vector<std::uint64_t> required,
                         std::vector<std::uint64_t> excluded) {
  QueryState state =
      QueryState::create(world, std::move(layout), std::move(fetch), std::move(required), std::move(excluded));
  // Planned once here, whereas Query::for_each plans before each run.
  plan_query(state, world);
  return state;
}

void exclude_markers(World& world, QueryLayout& layout, FetchState& fetch) {
  // Braced initialisers run left to right, so NoInterpolation gets its term first. Callers add
  // their own terms before this call, keeping the history query's fixed indexes 0 to 2 clear of
  // the markers.
  const MarkerFilter markers[] = {add_no_interpolation_filter(world, layout),
                                  add_self_interpolated_filter(world, layout)};
  for (const MarkerFilter filter : markers) {
    fetch.terms.push_back({static_cast<std::uint32_t>(filter.term), filter.marker, FetchRole::Excluded});
  }
}

void add_value_term(QueryLayout& layout, FetchState& fetch, FragmentId id, TermAccess access,
                    std::string_view type_name) {
  const std::size_t term = QueryLayout::add_term(layout, id, access, type_name);
  fetch.terms.push_back({static_cast<std::uint32_t>(term), id, FetchRole::Required});
}

void add_presence_term(QueryLayout& layout, FetchState& fetch, FragmentId id, FetchRole role) {
  // False means no tick test; Query::create passes true only for Added and Changed.
  const std::size_t term = QueryLayout::add_filter_term(layout, id, false);
  fetch.terms.push_back({static_cast<std::uint32_t>(term), id, role});
}

}  // namespace detail

QueryState build_teleport_query(World& world, std::vector<std::uint64_t> required,
                                std::vector<std::uint64_t> excluded) {
  QueryLayout layout;
  FetchState fetch;
  detail::add_presence_term(layout, fetch, world.register_fragment<Teleport>(), FetchRole::Required);
  return detail::build_planned(world, std::move(layout), std::move(fetch), std::move(required), std::move(excluded));
}

}  // namespace vesk_ecs::interpolation
