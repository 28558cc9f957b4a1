#pragma once
// The platform objects of a Linux desktop that the dictation service works through: PulseAudio for
// the microphone, the cues and the ducking of other applications, X11 and AT-SPI for insertion and
// the clipboard, the Secret Service for the keyring, an XDG autostart entry as the login item and
// xdg-open for links.
#include "framework/platform/insertion_config.h"
#include "framework/platform/link_event_queue.h"
#include "main/service_thread.h"

namespace murmel_main {

// Every factory of the desktop's platform; the text inserter and the clipboard share one X11
// clipboard owner.
ServicePlatform desktop_service_platform();

// The inserter's configuration for dictation: the focused element first, a paste second, for
// inserting as for reading a selection; 250 ms for a paste to settle, 300 ms for a copy, 500 ms
// for held modifiers to be let go, 200 ms for the caret to move.
vesk_platform::InsertionConfig dictation_insertion_config();

// Hands web and mail links to the desktop's opener.
class SystemUrlOpener final : public murmel_app::UrlOpener {
 public:
  std::expected<void, vesk_platform::PortError> open(std::string_view target) override;

 private:
  vesk_platform::LinkEventQueue opened_;
};

}  // namespace murmel_main
