#pragma once
// The desktop inserter over in-process ports: an application in front with one focused element,
// the user's own text on the clipboard, and the request log of the clipboard's readers.
#include <functional>
#include <memory>
#include <vector>

#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_desktop.h"
#include "framework/platform/port_text_inserter.h"
#include "framework/platform/utf16_text.h"

namespace vesk_platform {

constexpr std::int64_t kTargetPid = 4100;
constexpr std::int64_t kManagerPid = 900;

struct Desk {
  std::shared_ptr<InProcessDesktop> desktop = std::make_shared<InProcessDesktop>();
  std::shared_ptr<InProcessClipboard> clipboard = std::make_shared<InProcessClipboard>();
  std::shared_ptr<PasteRequestLog> requests = std::make_shared<PasteRequestLog>();
  InsertionConfig config;

  Desk() {
    desktop->front = FrontmostApp{"org.example.Notes", "Notes", kTargetPid};
    desktop->element = InProcessElement{};
    desktop->element->character_count = 5;
    desktop->element->selection = {5, 0};
    (void)clipboard->write_text("the user's own");
  }

  PortTextInserter inserter() {
    return PortTextInserter(config, InserterPorts{desktop, desktop, desktop, clipboard, requests, desktop});
  }

  // The target's process reads the pasted text and it lands in the element.
  void target_pastes() {
    desktop->on_chord = [this](bool) {
      requests->record(kTargetPid, "TARGETS");
      requests->record(kTargetPid, "UTF8_STRING");
      desktop->paste_units(utf16_length(clipboard->text().value_or("")));
    };
  }
};

const FocusTarget kNotes{"org.example.Notes", "Notes", static_cast<std::int32_t>(kTargetPid)};

// A desktop in which the focused field must be neither typed into nor read, and the error it gives.
struct Refusal {
  const char* name;
  std::function<void(InProcessDesktop&)> arrange;
  InsertionError expected;
};

inline std::vector<Refusal> refusals() {
  using E = InsertionError;
  return {
      {"password field", [](InProcessDesktop& d) { d.element->secure = true; }, E{E::SecureField{kNotes}}},
      {"secure entry", [](InProcessDesktop& d) { d.secure_entry = true; }, E{E::SecureEventInput{}}},
      {"untrusted", [](InProcessDesktop& d) { d.trusted_ = false; }, E{E::PermissionMissing{Permission::Accessibility}}},
      {"nothing in front", [](InProcessDesktop& d) { d.front.reset(); }, E{E::NoFocus{}}},
      {"no display", [](InProcessDesktop& d) { d.session_error = E{E::Unavailable{SessionKind::NoDisplay}}; },
       E{E::Unavailable{SessionKind::NoDisplay}}},
  };
}

}  // namespace vesk_platform
