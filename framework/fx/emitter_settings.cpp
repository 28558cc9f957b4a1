/*
 * Hands out settings with every field at its in-class default.
 */
#include "framework/fx/emitter_settings.h"

namespace vesk_fx {

EmitterSettings default_emitter_settings() { return EmitterSettings{}; }

}  // namespace vesk_fx
