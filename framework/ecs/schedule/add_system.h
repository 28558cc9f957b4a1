#pragma once
// Registering systems on a world. An exclusive system takes `World&`; a parameterised one takes
// `Res<T>`, `ResMut<T>` and `Query<Terms...>` parameters, whose access is deduced from them.
//
// The name is given here: C++ has no portable text for a closure's or function's type. A system's
// own type label must be unique to its function, and every plain function of one signature has the
// same type, so a plain function is registered as a template argument (`add_system<&f>(...)`),
// whose address tags the label; a lambda's closure type is its own tag. A function pointer passed
// as a value does not compile.
//
// After registration, `world.schedule().add_label / add_before / add_after` apply to the system
// registered last.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/ecs/access.h"
#include "framework/ecs/schedule/label.h"
#include "framework/ecs/schedule/param.h"
#include "framework/ecs/schedule/phase.h"
#include "framework/ecs/schedule/schedule.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace detail {

template <class... A>
struct ArgList {};

template <class F>
struct CallableArgs : CallableArgs<decltype(&F::operator())> {};
template <class R, class... A>
struct CallableArgs<R (*)(A...)> {
  using type = ArgList<A...>;
};
template <class C, class R, class... A>
struct CallableArgs<R (C::*)(A...) const> {
  using type = ArgList<A...>;
};
template <class C, class R, class... A>
struct CallableArgs<R (C::*)(A...)> {
  using type = ArgList<A...>;
};

template <class Body, class List>
struct SystemFor;
template <class Body, class... A>
struct SystemFor<Body, ArgList<A...>> {
  static constexpr bool exclusive = std::is_same_v<ArgList<A...>, ArgList<World&>>;
  using Object = FunctionSystem<Body, std::remove_cvref_t<A>...>;
};

template <class Body, class List>
void register_body(World& world, Phase phase, std::string name, Body body, SystemLabel own, const Access& extra) {
  using For = SystemFor<Body, List>;
  if constexpr (For::exclusive) {
    world.schedule().add_system(System::exclusive(std::move(name), std::move(own), phase, std::move(body)));
  } else {
    auto object = std::make_shared<typename For::Object>(world, std::move(name), std::move(body), extra);
    world.schedule().add_system(System::parameterised(std::move(object), std::move(own), phase));
  }
}

}  // namespace detail

template <auto Function>
void add_system(World& world, Phase phase, std::string name, const Access& extra = {}) {
  static_assert(std::is_pointer_v<decltype(Function)>, "add_system<&f> takes a function's address");
  using List = typename detail::CallableArgs<decltype(Function)>::type;
  SystemLabel own = SystemLabel::of_function<Function>(name);
  detail::register_body<decltype(Function), List>(world, phase, std::move(name), Function, std::move(own), extra);
}

template <class F>
void add_system(World& world, Phase phase, std::string name, F body, const Access& extra = {}) {
  static_assert(std::is_class_v<F>, "register a plain function as add_system<&f>(world, phase, name)");
  using List = typename detail::CallableArgs<F>::type;
  SystemLabel own = SystemLabel::of_closure<F>(name);
  detail::register_body<F, List>(world, phase, std::move(name), std::move(body), std::move(own), extra);
}

// A system object made by hand; its own label is `own`.
inline void add_system_object(World& world, Phase phase, std::shared_ptr<ParamSystem> object, SystemLabel own) {
  world.schedule().add_system(System::parameterised(std::move(object), std::move(own), phase));
}

}  // namespace vesk_ecs
