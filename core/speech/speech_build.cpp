#include "core/speech/speech_build.h"

namespace murmel {

SpeechService effective_service(SpeechService service) {
  switch (service) {
    case SpeechService::OrbentRelay: return SpeechService::Murmel;
    case SpeechService::OrbentFile: return SpeechService::MurmelFile;
    default: return service;
  }
}

}  // namespace murmel
