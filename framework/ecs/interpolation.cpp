#include "framework/ecs/interpolation.h"

namespace vesk_ecs::interpolation {
namespace {

template <class Marker>
MarkerFilter add_marker_filter(World& world, QueryLayout& layout) {
  const FragmentId marker = world.register_fragment<Marker>();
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
  plan_query(state, world);
  return state;
}

void exclude_markers(World& world, QueryLayout& layout, FetchState& fetch) {
  for (const MarkerFilter filter : {add_no_interpolation_filter(world, layout), add_self_interpolated_filter(world, layout)}) {
    fetch.terms.push_back({static_cast<std::uint32_t>(filter.term), filter.marker, FetchRole::Excluded});
  }
}

}  // namespace detail

QueryState build_teleport_query(World& world, std::vector<std::uint64_t> required, std::vector<std::uint64_t> excluded) {
  QueryLayout layout;
  FetchState fetch;
  const FragmentId teleport = world.register_fragment<Teleport>();
  const std::size_t term = QueryLayout::add_filter_term(layout, teleport, false);
  fetch.terms.push_back({static_cast<std::uint32_t>(term), teleport, FetchRole::Required});
  return detail::build_planned(world, std::move(layout), std::move(fetch), std::move(required), std::move(excluded));
}

}  // namespace vesk_ecs::interpolation
