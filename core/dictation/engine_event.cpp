/*
 * Creates the engine's event channel, wrapping the sending end and handing back the receiver
 * unwrapped.
 */
#include "core/dictation/engine_event.h"

namespace murmel {

std::pair<EngineEventSender, EngineEventReceiver> engine_event_channel() {
  auto [sender, receiver] = vesk::unbounded_channel<EngineEvent>();
  return {EngineEventSender(std::move(sender)), std::move(receiver)};
}

}  // namespace murmel
