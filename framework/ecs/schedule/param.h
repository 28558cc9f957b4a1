#pragma once
// System parameters and the system objects built from them. A parameterised system is a callable
// whose parameters are `Res<T>` (reads resource T), `ResMut<T>` (writes it) and `Query<Terms...>`
// (a typed query over the world); its access is what its parameters declare, checked once when the
// object is built: no two parameters of one system may conflict.
//
// Resources during a batch: a ResMut's `prepare` takes its resource into the world's resource
// slots, where it stays until the batch's lent storage goes back; a Res reads the slot's entry when
// a writer ordered before it took the resource there, else the map's. A slot is marked in use while
// a ResMut runs, so two running systems that both write it (which correct access declarations rule
// out) stop the program instead of sharing the value.
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/access.h"
#include "framework/ecs/lent_storage.h"
#include "framework/ecs/query.h"
#include "framework/ecs/query_cursor.h"
#include "framework/ecs/schedule/system.h"
#include "framework/ecs/tick.h"
#include "framework/ecs/unreachable.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {

template <class T>
AccessKey resource_key() {
  const vesk::TypeIdentity id = vesk::type_identity<T>();
  return access_key::Resource{{id.name_hash, id.instance}};
}
// A key that keeps a system writing it and one reading it out of one batch.
template <class T>
AccessKey batch_split_key() {
  const vesk::TypeIdentity id = vesk::type_identity<T>();
  return access_key::BatchSplit{{id.name_hash, id.instance}};
}

// What a parameter's fetch knows of the running system.
struct SystemRunContext {
  std::string_view system_name;
  RunTicks ticks;
};

namespace schedule::param {

// The resource entry a Res reads: the slot's when a writer took T there, else the map's; null when
// neither holds T.
const ResourceEntry* shared_resource(const World& world, vesk::TypeIdentity type);
// The slot a ResMut writes through, marked in use. Stops when `prepare` left T outside the slots, or
// when another running system holds the slot.
ResourceSlot& claim_resource_slot(World& world, vesk::TypeIdentity type, std::string_view system,
                                  std::string_view type_name);
void release_resource_slot(ResourceSlot& slot);

template <class T>
class Res {
 public:
  explicit Res(const ResourceEntry& entry) : entry_(&entry), value_(entry.value.get_if<T>()) {}
  const T& get() const { return *value_; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }
  Tick changed_tick() const { return entry_->changed_tick; }

 private:
  const ResourceEntry* entry_;
  const T* value_;
};

// Holds the resource's slot while the system runs; a write marks the resource changed at the
// system's this-run tick.
template <class T>
class ResMut {
 public:
  ResMut(ResourceSlot& slot, Tick this_run) : slot_(&slot), value_(slot.entry.value.get_if<T>()), this_run_(this_run) {}
  ResMut(ResMut&& other) noexcept
      : slot_(std::exchange(other.slot_, nullptr)), value_(other.value_), this_run_(other.this_run_) {}
  ResMut& operator=(ResMut&&) = delete;
  ~ResMut() {
    if (slot_ != nullptr) release_resource_slot(*slot_);
  }

  // Claims the slot of T for `context`'s system.
  static ResMut fetch(World& world, const SystemRunContext& context) {
    return ResMut(claim_resource_slot(world, vesk::type_identity<T>(), context.system_name, vesk::TypeName<T>::name),
                  context.ticks.this_run);
  }

  const T& get() const { return *value_; }
  T& get_mut() {
    slot_->entry.changed_tick = this_run_;
    return *value_;
  }
  void set(T value) { get_mut() = std::move(value); }
  Tick changed_tick() const { return slot_->entry.changed_tick; }

 private:
  ResourceSlot* slot_;
  T* value_;
  Tick this_run_;
};

// A query over the world at the system's run ticks.
template <class... Terms>
class Query {
 public:
  Query(vesk_ecs::Query<Terms...>& query, World& world, RunTicks ticks) : query_(&query), world_(&world), ticks_(ticks) {}

  template <class Visit>
  QueryRunStats for_each(Visit&& visit) {
    return query_->for_each_at(*world_, ticks_, std::forward<Visit>(visit));
  }
  RunTicks ticks() const { return ticks_; }

 private:
  vesk_ecs::Query<Terms...>* query_;
  World* world_;
  RunTicks ticks_;
};

}  // namespace schedule::param

namespace detail {

// How each parameter kind is built, declared, readied and fetched.
template <class P>
struct ParamTraits;

template <class T>
struct ParamTraits<schedule::param::Res<T>> {
  struct State {};
  static State init(World&) { return {}; }
  static Access access(const State&) { return {{resource_key<T>()}, {}}; }
  static std::string type_name() { return fmt::format("vesk_ecs::schedule::param::Res<'_, {}>", vesk::TypeName<T>::name); }
  static bool available(const World& world) { return schedule::param::shared_resource(world, vesk::type_identity<T>()) != nullptr; }
  static bool prepare(World& world, State&) { return available(world); }
  static void add_missing(const World& world, std::vector<std::string>& names) {
    if (!available(world)) names.emplace_back(vesk::TypeName<T>::name);
  }
  static schedule::param::Res<T> fetch(World& world, State&, const SystemRunContext&) {
    const ResourceEntry* entry = schedule::param::shared_resource(world, vesk::type_identity<T>());
    if (entry == nullptr) unreachable("prepare found the resource");
    return schedule::param::Res<T>(*entry);
  }
};

template <class T>
struct ParamTraits<schedule::param::ResMut<T>> {
  struct State {};
  static State init(World&) { return {}; }
  static Access access(const State&) { return {{}, {resource_key<T>()}}; }
  static std::string type_name() {
    return fmt::format("vesk_ecs::schedule::param::ResMut<'_, {}>", vesk::TypeName<T>::name);
  }
  static bool prepare(World& world, State&) { return world.take_resource<T>().has_value(); }
  static void add_missing(const World& world, std::vector<std::string>& names) {
    ParamTraits<schedule::param::Res<T>>::add_missing(world, names);
  }
  static schedule::param::ResMut<T> fetch(World& world, State&, const SystemRunContext& context) {
    return schedule::param::ResMut<T>::fetch(world, context);
  }
};

template <class... Terms>
struct ParamTraits<schedule::param::Query<Terms...>> {
  using State = vesk_ecs::Query<Terms...>;
  static State init(World& world) { return State::create(world); }
  static Access access(State& state) { return state.state().layout.access(); }
  static std::string type_name() {
    std::string text = "vesk_ecs::schedule::param::Query<'_";
    ((text += ", " + term_text<Terms>()), ...);
    return text + ">";
  }
  static bool prepare(World&, State&) { return true; }
  static void add_missing(const World&, std::vector<std::string>&) {}
  static schedule::param::Query<Terms...> fetch(World& world, State& state, const SystemRunContext& context) {
    return schedule::param::Query<Terms...>(state, world, context.ticks);
  }
};

// Stops when `next` conflicts with the parameters before it; merges it in otherwise.
void check_parameter(Access& accumulated, const Access& next, const std::string& type_name);

}  // namespace detail

// A parameterised system over a callable `Body` taking `Params...`.
template <class Body, class... Params>
class FunctionSystem final : public ParamSystem {
 public:
  // `extra` adds keys that no parameter produces (BatchSplit reads or writes, a WholeWorld write).
  FunctionSystem(World& world, std::string name, Body body, const Access& extra)
      : body_(std::move(body)), name_(std::move(name)), states_{detail::ParamTraits<Params>::init(world)...} {
    check_all(std::index_sequence_for<Params...>{});
    Access::merge(access_, extra);
  }

  std::string_view name() const override { return name_; }
  const Access& access() const override { return access_; }

  bool prepare(World& world) override {
    bool ready = true;
    prepare_all(world, ready, std::index_sequence_for<Params...>{});
    if (!ready) return false;
    this_run_ = world.change_tick();
    world.change_tick_cell().store(this_run_ + 1);
    return true;
  }

  std::vector<std::string> missing_resources(World& world) override {
    std::vector<std::string> names;
    (detail::ParamTraits<Params>::add_missing(world, names), ...);
    return names;
  }

  void run(World& world) override {
    const SystemRunContext context{name_, {last_run_, this_run_}};
    run_with(world, context, std::index_sequence_for<Params...>{});
  }

  void finish(World&) override { last_run_ = this_run_; }
  Tick last_run_tick() const override { return last_run_; }
  void set_last_run_tick(Tick tick) override { last_run_ = tick; }
  void set_input(EntityId entity) override { input_ = entity; }

 private:
  template <std::size_t... I>
  void check_all(std::index_sequence<I...>) {
    (detail::check_parameter(access_, detail::ParamTraits<Params>::access(std::get<I>(states_)),
                             detail::ParamTraits<Params>::type_name()),
     ...);
  }
  template <std::size_t... I>
  void prepare_all(World& world, bool& ready, std::index_sequence<I...>) {
    ((ready = detail::ParamTraits<Params>::prepare(world, std::get<I>(states_)) && ready), ...);
  }
  template <std::size_t... I>
  void run_with(World& world, const SystemRunContext& context, std::index_sequence<I...>) {
    body_(detail::ParamTraits<Params>::fetch(world, std::get<I>(states_), context)...);
  }

  Body body_;
  std::string name_;
  std::tuple<typename detail::ParamTraits<Params>::State...> states_;
  Access access_;
  Tick last_run_ = 0;
  Tick this_run_ = 0;
  EntityId input_;
};

}  // namespace vesk_ecs
