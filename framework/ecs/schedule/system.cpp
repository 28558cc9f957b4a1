/*
 * Builds the two kinds of system and reads the object back out of the variant; `object` gives null
 * for an exclusive body.
 */
#include "framework/ecs/schedule/system.h"

#include <utility>

namespace vesk_ecs {

ParamSystem* System::object() const {
  const auto* object = std::get_if<std::shared_ptr<ParamSystem>>(&body);
  return object == nullptr ? nullptr : object->get();
}

System System::exclusive(std::string name, SystemLabel own, Phase phase, std::function<void(World&)> body) {
  System system;
  system.body = ExclusiveSystem{std::move(body)};
  system.labels.push_back(std::move(own));
  system.name = std::move(name);
  system.phase = phase;
  return system;
}

System System::parameterised(std::shared_ptr<ParamSystem> object, SystemLabel own, Phase phase) {
  System system;
  // The name must be copied before the next line moves `object`, which leaves the pointer null.
  system.name = std::string(object->name());
  system.body = std::move(object);
  system.labels.push_back(std::move(own));
  system.phase = phase;
  return system;
}

}  // namespace vesk_ecs
